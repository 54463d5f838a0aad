#pragma once

#include "common/messages.h"
#include "common/url_opener.h"

class QWidget;
class TLang_Strings;

// Modal message boxes over the active window, their buttons labelled in the interface
// language (Qt's own words without texts).
class TMessage_Boxes : public TMessages {
public:
    explicit TMessage_Boxes(const TLang_Strings* lang = nullptr)
        : Lang(lang)
    {
    }
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    // The default button is No: Enter or Escape on a question changes nothing.
    bool Question(const QString& text) override;
    bool Question_Default_No(const QString& text) override;
    int Choice(const QString& text, const QStringList& choices) override;

private:
    const TLang_Strings* Lang;
};

// The desktop's default handler for web addresses.
class TDesktop_Url_Opener : public TUrl_Opener {
public:
    bool Open_Url(const QString& url) override;
};
