/*
 * Registers the admin test endpoints on the HTTP server. Each handler hands its parameters to the
 * shared fault injector, the request log or the accounts. Each one answers an empty JSON object on
 * success, and only fault queueing validates its input.
 */
#include "AdminRoutes.h"

#include "Accounts.h"
#include "ApiReply.h"
#include "FaultInjector.h"
#include "RequestLog.h"

using httplib::Request;
using httplib::Response;

void AdminRoutes::install(httplib::Server& server)
{
    server.Post("/admin/fault", [this](const Request& req, Response& res) {
        std::string error;
        std::optional<Fault> fault = Fault::parse(req.get_param_value("fault"), error);
        // atoi turns a non-numeric count into 0, which is then refused like any count below 1.
        int count = req.has_param("count") ? std::atoi(req.get_param_value("count").c_str()) : 1;
        if (!fault || count < 1) {
            res.status = 400;
            // The parse error is shown when the fault text fails; otherwise the count was the
            // problem.
            res.set_content(fault ? "count must be at least 1" : error, "text/plain");
            return;
        }
        // Without a path parameter the prefix is empty.
        m_faults.queue(*fault, req.get_param_value("path"), count);
        ApiReply::json(res, "{}");
    });
    server.Delete("/admin/fault", [this](const Request&, Response& res) {
        m_faults.clear();
        ApiReply::json(res, "{}");
    });
    server.Post("/admin/expire-token", [this](const Request& req, Response& res) {
        m_context.accounts.expire(req.get_param_value("token"));
        ApiReply::json(res, "{}");
    });
    server.Get("/admin/requests", [this](const Request&, Response& res) { ApiReply::json(res, m_log.json()); });
    server.Delete("/admin/requests", [this](const Request&, Response& res) {
        m_log.clear();
        ApiReply::json(res, "{}");
    });
}
