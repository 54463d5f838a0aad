#pragma once

#include <QString>

// Opens a web address with the system's default handler.
class TUrl_Opener {
public:
    virtual ~TUrl_Opener() = default;
    // False when no handler took the address (no browser, none that starts).
    virtual bool Open_Url(const QString& url) = 0;
};
