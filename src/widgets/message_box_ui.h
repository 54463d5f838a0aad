#pragma once

#include "common/messages.h"
#include "common/url_opener.h"

class QWidget;

// Modal message boxes over the active window.
class TMessage_Boxes : public TMessages {
public:
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    bool Question(const QString& text) override;
    bool Question_Default_No(const QString& text) override;
};

// The desktop's default handler for web addresses.
class TDesktop_Url_Opener : public TUrl_Opener {
public:
    void Open_Url(const QString& url) override;
};
