#pragma once

#include <QString>

// Opens a web address with the system's default handler.
class TUrl_Opener {
public:
    virtual ~TUrl_Opener() = default;
    virtual void Open_Url(const QString& url) = 0;
};
