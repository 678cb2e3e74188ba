#pragma once

#include <QString>

// Every server this test process activates talks to one sandbox, started
// before the first test. A caller hands the server its tokens in the token
// store's text form; these are the forms of the sandbox's valid access token
// and of an authorization code.
namespace sandboxaccount {

QString storedAccessToken();
QString storedAuthToken();

} // namespace sandboxaccount
