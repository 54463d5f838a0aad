// What the compile leaves out or stores otherwise than written, told alike by check, by
// the forms and, where the device would see a text end early, by the compile's refusal.
#include "cli/cli_process.h"
#include "cli/form_on_folder.h"

#include "compiler/bank_compiler.h"
#include "compiler/compiled_texts.h"
#include "session/app_state.h"
#include "tables/grid_model.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QtEndian>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Row 2 of the variables file and three texts of ParGen.xml are what a case changes.
struct TConfig_Texts {
    QString Enable = QStringLiteral("Y");
    QString Name = QStringLiteral("Pressure");
    QString Device_Name = QStringLiteral("bay-7");
    QString Password = QStringLiteral("secret");
    QString Ntp = QStringLiteral("ntp.plant.example");
};

QByteArray Escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

void Write_Config(const QString& dir, const TConfig_Texts& t)
{
    Write_File_Bytes(dir + QStringLiteral("/ParGen.xml"),
                     "<Par_Gen><IEC61850_Server_Password>" + Escaped(t.Password)
                         + "</IEC61850_Server_Password><Eth_Conn_Device_Name>" + Escaped(t.Device_Name)
                         + "</Eth_Conn_Device_Name><NTP_Server_URL>" + Escaped(t.Ntp)
                         + "</NTP_Server_URL><NTP_Poll_Time>600</NTP_Poll_Time></Par_Gen>");
    const QByteArray rest = "Type=\"Int\" Length=\"2\" ReadOnly=\"N\" StartBit=\"\" Conversion=\"None\" "
                            "MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"";
    Write_File_Bytes(dir + QStringLiteral("/IEC61850_Variables.xml"),
                     "<IEC61850_Variables><row Enable=\"Y\" Name=\"Temperature\" Position=\"0\" " + rest
                         + "/><row Enable=\"" + Escaped(t.Enable) + "\" Name=\"" + Escaped(t.Name)
                         + "\" Position=\"4\" " + rest + "/></IEC61850_Variables>");
}

struct TText_Case {
    const char* Title;
    TConfig_Texts Texts;
    TForm Form;          // the form that shows the warning
    const char* Warning; // check's line after "warning: "; nullptr: none
    const char* Shown;   // what the form shows (a row mark's tip, Step 2's message line); nullptr: Warning
    int Variables;       // in the compiled bank; -1: the compile refuses
    const char* Refusal; // the compile's reason after "<file>: "
};

void PrintTo(const TText_Case& c, std::ostream* os)
{
    *os << c.Title;
}

TConfig_Texts Enable(const char* value)
{
    TConfig_Texts t;
    t.Enable = Cell_Text(value); // a leading U+FEFF kept
    return t;
}

TConfig_Texts Named(QString TConfig_Texts::*field, const QString& value)
{
    TConfig_Texts t;
    t.*field = value;
    return t;
}

const QString Old_Bank1 = QStringLiteral("old bank 1");
const QString Old_Bank2 = QStringLiteral("old bank 2");

class Compiled_Texts : public ::testing::TestWithParam<TText_Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Write_Config(Dir.path(), GetParam().Texts);
        Write_File_Bytes(Bin(1), Old_Bank1.toUtf8());
        Write_File_Bytes(Bin(2), Old_Bank2.toUtf8());
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml"})
            Before << Read_File_Bytes(Dir.path() + u'/' + QString::fromLatin1(file));
    }
    QString Bin(int bank) const { return Dir.path() + QStringLiteral("/bin/bank%1.bin").arg(bank); }
    void Expect_Configuration_Unchanged() const
    {
        int i = 0;
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml"})
            EXPECT_EQ(Read_File_Bytes(Dir.path() + u'/' + QString::fromLatin1(file)), Before[i++]) << file;
    }
    QString Refusal_Line() const
    {
        const TText_Case& c = GetParam();
        const char* file = c.Form == TForm::Par_Gen ? "/ParGen.xml" : "/IEC61850_Variables.xml";
        return QDir::toNativeSeparators(Dir.path() + QString::fromLatin1(file)) + QStringLiteral(": ")
               + QString::fromUtf8(c.Refusal);
    }

    QTemporaryDir Dir;
    QList<QByteArray> Before;
};

TEST_P(Compiled_Texts, Check_Prints_The_Warning_And_Strict_Fails)
{
    const TText_Case& c = GetParam();
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), Dir.path()});
    const TCli_Result strict =
        Run_Tessara_Cli({QStringLiteral("check"), QStringLiteral("--strict"), Dir.path()});
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(strict.Out, run.Out);
    const int warnings = int(lines.filter(QRegularExpression(QStringLiteral("^warning: "))).size());
    if (c.Warning) {
        // In the block of its file, right after the file's own line.
        const QString file =
            QString::fromLatin1(c.Form == TForm::Par_Gen ? "ParGen.xml" : "IEC61850_Variables.xml");
        const qsizetype at = lines.indexOf(file + QStringLiteral(": ok"));
        ASSERT_GE(at, 0) << run.Out.toStdString();
        ASSERT_LT(at + 1, lines.size());
        EXPECT_EQ(lines[at + 1], QStringLiteral("warning: ") + QString::fromUtf8(c.Warning))
            << run.Out.toStdString();
        EXPECT_EQ(warnings, 1) << run.Out.toStdString();
    } else {
        EXPECT_EQ(warnings, 0) << run.Out.toStdString();
    }
    if (c.Variables < 0) {
        EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("banks: ") + Refusal_Line());
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(strict.Code, 1);
    } else {
        EXPECT_TRUE(lines.value(lines.size() - 1).startsWith(QStringLiteral("banks: ok, ")))
            << run.Out.toStdString();
        EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
        EXPECT_EQ(strict.Code, c.Warning ? 1 : 0);
    }
    // check writes nothing.
    Expect_Configuration_Unchanged();
    EXPECT_EQ(Read_File_Bytes(Bin(1)), Old_Bank1.toUtf8());
}

TEST_P(Compiled_Texts, Compile_Writes_The_Banks_Or_Refuses_And_Keeps_The_Old_Ones)
{
    const TText_Case& c = GetParam();
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("compile"), Dir.path()});
    Expect_Configuration_Unchanged();
    if (c.Variables < 0) {
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Err, QStringLiteral("tessara-cli compile: ") + Refusal_Line() + u'\n');
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_EQ(Read_File_Bytes(Bin(1)), Old_Bank1.toUtf8());
        EXPECT_EQ(Read_File_Bytes(Bin(2)), Old_Bank2.toUtf8());
        // Step 5 stops at its compile stage, before any device is asked.
        QTemporaryDir app_dir;
        const TCli_Result update =
            Run_Tessara_Cli({QStringLiteral("update"), Dir.path(), QStringLiteral("--ip"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--app-dir"), app_dir.path()});
        EXPECT_EQ(update.Code, 3);
        EXPECT_TRUE(update.Err.startsWith(QStringLiteral("compile: ") + Refusal_Line() + u'\n'))
            << update.Err.toStdString();
        EXPECT_EQ(Read_File_Bytes(Bin(1)), Old_Bank1.toUtf8());
        EXPECT_EQ(Read_File_Bytes(Bin(2)), Old_Bank2.toUtf8());
        return;
    }
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QByteArray bank2 = Read_File_Bytes(Bin(2));
    ASSERT_GE(bank2.size(), qsizetype(Bank2_Layout::NTP_Text_Size + Bank2_Layout::Header_Size));
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bank2.constData() + Bank2_Layout::NTP_Text_Size
                                          + Bank2_Layout::H_Var_Number),
              uint32_t(c.Variables));
    const TCompiled_Banks expected = Compile_Configuration(
        {Dir.path() + QStringLiteral("/ParGen.xml"), Dir.path() + QStringLiteral("/IEC61850_Variables.xml"),
         Dir.path() + QStringLiteral("/TLS_Known_Cert.xml")},
        u'.');
    EXPECT_EQ(Read_File_Bytes(Bin(1)), expected.Bank1);
    EXPECT_EQ(bank2, expected.Bank2);
}

TEST_P(Compiled_Texts, The_Form_Shows_The_Warning_And_OK_Still_Saves)
{
    const TText_Case& c = GetParam();
    TForm_On_Folder opened(c.Form, Dir.path());
    const QString shown = QString::fromUtf8(c.Shown ? c.Shown : c.Warning ? c.Warning : "");
    if (c.Form == TForm::Variables) {
        auto* form = static_cast<TFIEC61850_Variables*>(opened.Window.get());
        const QString mark = form->Grid()->Row_Warning(2);
        if (shown.isEmpty()) {
            EXPECT_TRUE(mark.isEmpty()) << mark.toStdString();
        } else {
            QString expected = shown;
            expected[0] = expected[0].toUpper();
            EXPECT_EQ(mark, expected);
        }
        EXPECT_TRUE(form->Grid()->Row_Warning(1).isEmpty());
    }
    opened.Press_OK();
    EXPECT_EQ(opened.Messages.Errors, QStringList());
    EXPECT_EQ(opened.Window->result(), QDialog::Accepted);
    if (c.Form == TForm::Par_Gen) {
        if (shown.isEmpty()) {
            EXPECT_EQ(opened.Messages.Warnings, QStringList());
        } else {
            ASSERT_EQ(opened.Messages.Warnings.size(), 1);
            EXPECT_EQ(opened.Messages.Warnings[0],
                      QStringLiteral("Saved. The device does not get these texts as they are written:\n\n")
                          + shown);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Compiled_Texts,
    ::testing::Values(
        TText_Case{"enable_Y", Enable("Y"), TForm::Variables, nullptr, nullptr, 2, nullptr},
        TText_Case{"enable_N", Enable("N"), TForm::Variables, nullptr, nullptr, 1, nullptr},
        TText_Case{"enable_Y_blank", Enable("Y "), TForm::Variables,
                   "row 2: Enable is \"Y \", neither \"Y\" nor \"N\": the compile leaves the row out",
                   nullptr, 1, nullptr},
        TText_Case{"enable_lower_y", Enable("y"), TForm::Variables,
                   "row 2: Enable is \"y\", neither \"Y\" nor \"N\": the compile leaves the row out", nullptr,
                   1, nullptr},
        TText_Case{"enable_after_byte_order_mark", Enable("\xEF\xBB\xBFY"), TForm::Variables,
                   "row 2: Enable is \"<U+FEFF>Y\", neither \"Y\" nor \"N\": the compile leaves the row out",
                   nullptr, 1, nullptr},
        TText_Case{"enable_empty", Enable(""), TForm::Variables,
                   "row 2: Enable is \"\", neither \"Y\" nor \"N\": the compile leaves the row out", nullptr,
                   1, nullptr},
        TText_Case{"name_e_acute", Named(&TConfig_Texts::Name, QStringLiteral("Pression \u00E9")),
                   TForm::Variables, nullptr, nullptr, 2, nullptr},
        TText_Case{"name_l_stroke", Named(&TConfig_Texts::Name, QStringLiteral("Ci\u0141nienie")),
                   TForm::Variables,
                   "row 2, Name holds U+0141 (character 3), which the bank stores as 0x41: the device gets "
                   "another character",
                   nullptr, 2, nullptr},
        TText_Case{"name_a_macron", Named(&TConfig_Texts::Name, QStringLiteral("P\u0100")), TForm::Variables,
                   "row 2, Name holds U+0100 (character 2), whose low byte is zero: the device would see the "
                   "text end there, so the compile refuses it",
                   nullptr, -1,
                   "row 2, Name holds U+0100 (character 2), whose low byte is zero: the device would see the "
                   "text end there"},
        TText_Case{
            "name_emoji", Named(&TConfig_Texts::Name, QStringLiteral("P \U0001F600")), TForm::Variables,
            "row 2, Name holds U+1F600 (character 3), whose low byte is zero: the device would see the "
            "text end there, so the compile refuses it",
            nullptr, -1,
            "row 2, Name holds U+1F600 (character 3), whose low byte is zero: the device would see the "
            "text end there"},
        TText_Case{
            "device_name_l_stroke", Named(&TConfig_Texts::Device_Name, QStringLiteral("bay-\u0141")),
            TForm::Par_Gen,
            "Eth_Conn_Device_Name holds U+0141 (character 5), which the bank stores as 0x41: the device "
            "gets another character",
            "Ethernet Connection, Device Name (Hostname) holds U+0141 (character 5), which the bank "
            "stores as 0x41: the device gets another character",
            2, nullptr},
        TText_Case{
            "device_name_a_macron", Named(&TConfig_Texts::Device_Name, QStringLiteral("bay-\u0100")),
            TForm::Par_Gen,
            "Eth_Conn_Device_Name holds U+0100 (character 5), whose low byte is zero: the device would "
            "see the text end there, so the compile refuses it",
            "Ethernet Connection, Device Name (Hostname) holds U+0100 (character 5), whose low byte is "
            "zero: the device would see the text end there, so the compile refuses it",
            -1,
            "Eth_Conn_Device_Name holds U+0100 (character 5), whose low byte is zero: the device would "
            "see the text end there"},
        TText_Case{
            "ntp_emoji", Named(&TConfig_Texts::Ntp, QStringLiteral("ntp\U0001F600")), TForm::Par_Gen,
            "NTP_Server_URL holds U+1F600 (character 4), whose low byte is zero: the device would see "
            "the text end there, so the compile refuses it",
            "NTP (Network Time Protocol), Server URL holds U+1F600 (character 4), whose low byte is zero: "
            "the device would see the text end there, so the compile refuses it",
            -1,
            "NTP_Server_URL holds U+1F600 (character 4), whose low byte is zero: the device would see "
            "the text end there"},
        // The password's characters are not named.
        TText_Case{"password_l_stroke", Named(&TConfig_Texts::Password, QStringLiteral("pa\u0141s")),
                   TForm::Par_Gen,
                   "IEC61850_Server_Password holds a character beyond U+00FF (character 3): the device gets "
                   "another character",
                   "IEC61850 Server, Password holds a character beyond U+00FF (character 3): the device gets "
                   "another character",
                   2, nullptr}),
    [](const auto& info) { return std::string(info.param.Title); });

// A person looks at these: the variables form's mark with its tip, and Step 2's message
// after OK. Run with TESSARA_SHOTS_DIR set, under Xvfb.
TEST(Compiled_Texts_Shots, Variables_Mark_And_Step2_Message)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    QTemporaryDir dir;
    TConfig_Texts texts = Enable("Y ");
    texts.Device_Name = QStringLiteral("bay-\u0141");
    texts.Ntp = QStringLiteral("ntp.\u0100.example");
    Write_Config(dir.path(), texts);

    TApp_State app;
    TMessage_Boxes boxes(&app.Lang);
    app.Messages = &boxes;
    app.Project_Dir = dir.path();
    app.Set_Files();
    {
        TFIEC61850_Variables form(app);
        form.show();
        QTest::qWait(100);
        const QRect cell = form.ACG->visualRect(form.Grid()->index(1, 0));
        QToolTip::showText(form.ACG->viewport()->mapToGlobal(cell.center()), form.Grid()->Row_Warning(2),
                           form.ACG->viewport());
        QTest::qWait(200);
        QPixmap picture = form.grab();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) {
                EXPECT_TRUE(top->grab().save(shots + QStringLiteral("/step3_enable_tip.png")));
            }
        }
        QToolTip::hideText();
        EXPECT_TRUE(picture.save(shots + QStringLiteral("/step3_enable_mark.png")));
    }
    {
        TFParGen form(app);
        form.show();
        QTest::qWait(100);
        QTimer::singleShot(300, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/step2_byte_text_warning.png")));
                box->button(QMessageBox::Ok)->click();
            }
        });
        form.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        QTest::qWait(100);
    }
}

} // namespace
