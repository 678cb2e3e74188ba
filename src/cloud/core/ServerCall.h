#pragma once

#include "cloud/core/CloudRequest.h"
#include "cloud/core/TCloudBase.h"

#include <functional>

// What one request of the server-name forms sends, logs and reads.
struct TCloudBase::ServerCall {
    QByteArray verb;
    bool http10 = true;
    bool tls = true;
    int32_t defaultPort = 443;
    QString requestLog; // empty: the form writes no request line
    QString statusLog;
    QList<int32_t> readStatuses; // empty: the body of every status is read
    QString user;
    QString password;
    TCoreCloudHeaders headers;
    bool hasBody = false;
    QByteArray body;
    int64_t sourceTotal = -1; // >= 0: the body comes from source
    CloudRequest::Source source;
    std::function<void(int32_t status, int64_t contentLength, const char* data, int64_t size)> sink;
    // Names the step in the message of a request that got no reply.
    const char* noReplyStep = "HttpSendRequest";
    // Out: whether the reply body arrived whole.
    bool bodyComplete = true;
    int errorCode = 0;
    QString errorText;
};
