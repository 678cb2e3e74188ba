/*
 * Fills SandboxOptions from the command line and supplies its usage text. parse walks argv once,
 * taking each option's value with the value lambda, which moves the index past it, and converting
 * numbers with the number lambda. Any exception thrown on the way becomes the error text and a
 * false result. Checks that span several options run only after the loop, and the default token
 * comes last.
 */
#include "SandboxOptions.h"

#include <cstdlib>
#include <stdexcept>

const char* SandboxOptions::usage()
{
    return "usage: orv_sandbox [options]\n"
           "  --data DIR            folder for content (default: a temporary folder removed at exit)\n"
           "  --port N              port on 127.0.0.1 (default 0: any free port)\n"
           "  --cert FILE --key FILE  certificate and key to serve (default: a throwaway CA and\n"
           "                        certificate made at start in DIR/tls)\n"
           "  --ca FILE             CA file named in the ready line when --cert is given\n"
           "  --app-key K --app-secret S   the one registered application\n"
           "  --token T             a valid access token (repeatable; default orv-sandbox-token)\n"
           "  --expired-token T     a token answered as expired (repeatable)\n"
           "  --auto-approve        oauth2/authorize redirects at once as if Allow was pressed\n"
           "  --deny-error-only     Deny redirects with error=access_denied and nothing else\n"
           "  --page-size N         list_folder entries per reply (default 2000)\n"
           "  --quota BYTES         space allocation of the account (default 2 TiB)\n"
           "  --populate /DIR:N     make N small files /DIR/file-000001.txt... at start (repeatable)\n"
           "Prints one line 'READY port=<port> ca=<file> url=<base url>' when serving.\n";
}

bool SandboxOptions::parse(int argc, char** argv, std::string& error)
{
    try {
        for (int i = 1; i < argc; ++i) {
            std::string option = argv[i];
            // Throws when the option is the last argument, so a missing value is reported rather
            // than read past argv.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(option + " needs a value");
                return argv[++i];
            };
            auto number = [&]() -> std::uint64_t {
                std::string text = value();
                std::size_t used = 0;
                // std::stoull throws on text with no digits or a value too large, and the used
                // count catches trailing text, so "12x" is refused as not a number.
                std::uint64_t n = std::stoull(text, &used);
                if (used != text.size())
                    throw std::invalid_argument(option + ": not a number: " + text);
                return n;
            };
            if (option == "--data") dataDir = value();
            else if (option == "--port") port = int(number());
            else if (option == "--cert") certFile = value();
            else if (option == "--key") keyFile = value();
            else if (option == "--ca") caFile = value();
            else if (option == "--app-key") appKey = value();
            else if (option == "--app-secret") appSecret = value();
            else if (option == "--token") tokens.push_back(value());
            else if (option == "--expired-token") expiredTokens.push_back(value());
            else if (option == "--auto-approve") autoApprove = true;
            else if (option == "--deny-error-only") denyErrorOnly = true;
            else if (option == "--page-size") pageSize = std::size_t(number());
            else if (option == "--quota") quota = number();
            else if (option == "--populate") {
                std::string text = value();
                // Splits at the last colon so the folder part may contain colons itself: "/a:b:5"
                // gives folder "/a:b" and count 5, while "/Docs:" is refused because the count is
                // empty.
                auto colon = text.rfind(':');
                if (colon == std::string::npos || colon + 1 == text.size())
                    throw std::invalid_argument("--populate wants /FOLDER:COUNT");
                populate.emplace_back(text.substr(0, colon), std::stoul(text.substr(colon + 1)));
            }
            else throw std::invalid_argument("unknown option " + option);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Both files or neither, since one alone cannot form a served identity.
    if (certFile.empty() != keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    if (pageSize == 0 || port > 65535) {
        error = "--page-size must be positive and --port at most 65535";
        return false;
    }
    // The default token is added only when no --token was given, so any --token replaces it rather
    // than joining it.
    if (tokens.empty())
        tokens.push_back("orv-sandbox-token");
    return true;
}
