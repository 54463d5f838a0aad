#include "widgets/xml_entry_ui.h"

#include "common/xml_file.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <vector>

namespace {

// Takes every text, without the characters XML cannot carry; the cursor stays behind
// what was typed or pasted.
class TXml_Text_Validator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        if (First_Non_Xml_Char(input) >= 0) {
            pos = int(Drop_Non_Xml_Chars(input.left(pos)).size());
            input = Drop_Non_Xml_Chars(input);
        }
        return Acceptable;
    }
};

void Drop_From_Document(QPlainTextEdit* edit)
{
    QTextDocument* document = edit->document();
    // Document positions of the characters to drop, each one UTF-16 unit long.
    std::vector<int> positions;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QStringView rest(text);
        int offset = 0;
        for (qsizetype at; (at = First_Non_Xml_Char(rest)) >= 0;) {
            positions.push_back(block.position() + offset + int(at));
            offset += int(at) + 1;
            rest = rest.sliced(at + 1);
        }
    }
    if (positions.empty())
        return;
    QTextCursor cursor(document);
    // One undo step with the typing or pasting that brought the characters in.
    cursor.joinPreviousEditBlock();
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        cursor.setPosition(*p);
        cursor.setPosition(*p + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

} // namespace

void Drop_Non_Xml_On_Entry(QLineEdit* edit)
{
    edit->setValidator(new TXml_Text_Validator(edit));
}

void Drop_Non_Xml_On_Entry(QPlainTextEdit* edit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { Drop_From_Document(edit); });
}
