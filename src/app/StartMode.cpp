/*
 * Maps the command-line arguments to a start mode by checking each argument after the program name
 * against a fixed table of switch names.
 */
#include "app/StartMode.h"

StartMode parseStartMode(const QStringList& arguments)
{
    static const struct { const char* name; StartMode mode; } switches[] = {
        {"REGSERVER", StartMode::RegServer},
        {"UNREGSERVER", StartMode::UnregServer},
        {"REGSERVERPERUSER", StartMode::RegServerPerUser},
        {"UNREGSERVERPERUSER", StartMode::UnregServerPerUser},
        {"AUTOMATION", StartMode::Automation},
        {"EMBEDDING", StartMode::Automation},
    };
    // Registration switches win over the activation ones, whatever their order.
    StartMode found = StartMode::Standalone;
    // Index 0 is the program name and is skipped. Once a registration mode is found it stays, so
    // "/Embedding -RegServer" and "-RegServer /Embedding" both give RegServer, and a later
    // registration switch is ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // A bare "-" or "/" is not a switch, and neither is an argument without one of these
        // prefixes.
        if (arg.size() < 2 || (arg.front() != QLatin1Char('-') && arg.front() != QLatin1Char('/')))
            continue;
        const QString name = arg.mid(1);
        for (const auto& s : switches)
            if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0
                && (found == StartMode::Standalone || found == StartMode::Automation))
                found = s.mode;
    }
    return found;
}
