#include "session/app_state.h"
#include "widgets/collapsible_panel_ui.h"
#include "params/par_gen.h"
#include "params/par_gen_form.h"
#include "params_test_support.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Par_Gen_Form : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Bay 1");
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir));
        App.Set_Files();
        App.Messages = &Messages;
        Form = std::make_unique<TFParGen>(App);
    }

    void Open()
    {
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    template <class T> T* W(const QString& name)
    {
        T* w = Form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* E(const char* name) { return W<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox* CB(const char* name) { return W<QCheckBox>(QString::fromLatin1(name)); }
    TCollapsible_Panel* CP(const char* name) { return W<TCollapsible_Panel>(QString::fromLatin1(name)); }

    // Near the left edge, where a check box has its mark.
    void Click(const char* name)
    {
        QAbstractButton* b = W<QAbstractButton>(QString::fromLatin1(name));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
    }

    // The twelve byte edits of an interface's address, mask and gateway.
    std::vector<QLineEdit*> Bytes(const char* prefix)
    {
        std::vector<QLineEdit*> edits;
        for (const char* part : {"IP", "SM", "GAT"})
            for (int i = 1; i <= 4; ++i)
                edits.push_back(
                    E(QStringLiteral("E_%1_%2%3").arg(prefix, part).arg(i).toLatin1().constData()));
        return edits;
    }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    std::unique_ptr<TFParGen> Form;
};

} // namespace

TEST_F(Par_Gen_Form, creation_builds_the_window_hidden)
{
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->size(), QSize(460, 700));
    EXPECT_EQ(Form->windowTitle(), "Set Communication");
    EXPECT_EQ(W<QLabel>("L_SW_Code")->text(), "CF52018");
    EXPECT_EQ(W<QLabel>("L_SW_Desc")->text(), "Set Communication Setting");
    EXPECT_EQ(W<QPushButton>("Btn_OK")->toolTip(), "Confirm and Save the current configuration");
    EXPECT_EQ(E("E_IEC61850_Server_GAT3")->toolTip(), "Insert Third byte of Default Gateway");
    EXPECT_EQ(E("E_EthConn_Sec_DNS_IP4")->toolTip(), "Insert Fourth byte of Secondary DNS");
    EXPECT_EQ(CB("CB_TLS_Server_En_Known_Cert")->text(), "Enable Only Known Certificates");
    EXPECT_EQ(E("E_IEC61850_Server_Password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(E("E_TLS_Server_Key_Pass")->echoMode(), QLineEdit::Password);
    const QStringList titles = {"1. Ethernet Connection", "2. IEC61850 Server",
                                "3. TLS (Transport Layer Security) Server", "4. Ethernet",
                                "5. NTP (Network Time Protocol)"};
    QStringList shown;
    for (const char* name :
         {"CP_Ethernet_Connection", "CP_IEC61850_Server", "CP_TLS_Server", "CP_Ethernet", "CP_NTP"})
        shown << CP(name)->Title();
    EXPECT_EQ(shown, titles);
}

TEST_F(Par_Gen_Form, new_configuration_opens_with_the_defaults_and_closes_without_asking)
{
    Open();
    EXPECT_EQ(E("E_IEC61850_Server_IP4")->text(), "10");
    EXPECT_EQ(E("E_Ethernet_IP4")->text(), "5");
    EXPECT_EQ(E("E_EthConn_Sec_DNS_IP3")->text(), "8");
    EXPECT_EQ(E("E_IEC61850_Server_Port")->text(), "102");
    EXPECT_TRUE(E("E_NTP_Poll_Time")->text().isEmpty());
    EXPECT_FALSE(Form->Is_Change);
    EXPECT_FALSE(E("E_TLS_Server_Key_Pass")->isVisible());

    Click("Btn_Cancel");
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(QFile::exists(App.Files.Par_Gen));
}

TEST_F(Par_Gen_Form, panels_stack_with_their_heights_and_tls_grows_its_panel)
{
    Open();
    const char* names[] = {"CP_Ethernet_Connection", "CP_IEC61850_Server", "CP_TLS_Server", "CP_Ethernet",
                           "CP_NTP"};
    const auto geometry = [&] {
        std::vector<std::pair<int, int>> g;
        for (const char* n : names)
            g.emplace_back(CP(n)->y(), CP(n)->height());
        return g;
    };
    using G = std::vector<std::pair<int, int>>;
    EXPECT_EQ(geometry(), (G{{0, 206}, {206, 178}, {384, 65}, {449, 178}, {627, 94}}));

    Click("CB_TLS_Server_Enable");
    EXPECT_EQ(geometry(), (G{{0, 206}, {206, 178}, {384, 205}, {589, 178}, {767, 94}}));
    for (const char* name :
         {"E_TLS_Server_Key", "E_TLS_Server_Key_Pass", "E_TLS_Server_Server_Cert", "E_TLS_Server_Root_Cert",
          "CB_TLS_Server_En_Known_Cert", "L_TLS_Server_Root_Cert"})
        EXPECT_TRUE(W<QWidget>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(Form->Is_Change);

    Click("CB_TLS_Server_Enable");
    EXPECT_EQ(geometry()[2], std::make_pair(384, 65));
    EXPECT_EQ(geometry()[4], std::make_pair(627, 94));

    // A collapsed panel keeps its header only; the ones below follow.
    QTest::mouseClick(CP("CP_IEC61850_Server"), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(geometry()[1], std::make_pair(206, 24));
    EXPECT_EQ(geometry()[2], std::make_pair(230, 65));
    EXPECT_FALSE(E("E_IEC61850_Server_IP1")->isVisible());
}

TEST_F(Par_Gen_Form, dhcp_disables_the_addresses_of_both_interfaces)
{
    Open();
    const auto check = [&](bool dhcp) {
        for (QLineEdit* e : Bytes("IEC61850_Server"))
            EXPECT_EQ(e->isEnabled(), !dhcp) << e->objectName().toStdString();
        for (QLineEdit* e : Bytes("Ethernet"))
            EXPECT_EQ(e->isEnabled(), !dhcp) << e->objectName().toStdString();
        EXPECT_EQ(CB("CB_Ethernet_En_GAT")->isEnabled(), !dhcp);
        EXPECT_TRUE(CB("CB_IEC61850_Server_En_GAT")->isEnabled());
        EXPECT_TRUE(E("E_IEC61850_Server_Port")->isEnabled());
        EXPECT_TRUE(E("E_IEC61850_Server_Password")->isEnabled());
        EXPECT_TRUE(E("E_Ethernet_TCP_Port")->isEnabled());
        EXPECT_FALSE(CB("CB_EthConn_En_DHCP_WiFi")->isEnabled());
    };
    check(false);
    Click("CB_EthConn_En_DHCP_Cable");
    check(true);
    Click("CB_EthConn_En_DHCP_Cable");
    check(false);

    // The Wi-Fi box cannot be ticked.
    Click("CB_EthConn_En_DHCP_WiFi");
    EXPECT_FALSE(CB("CB_EthConn_En_DHCP_WiFi")->isChecked());
}

TEST_F(Par_Gen_Form, cancel_asks_only_after_a_change)
{
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        bool Asks;
    };
    const std::vector<TCase> cases = {
        {"nothing", [] {}, false},
        {"server gateway box", [&] { Click("CB_IEC61850_Server_En_GAT"); }, false},
        {"ethernet gateway box", [&] { Click("CB_Ethernet_En_GAT"); }, true},
        {"known certificates box",
         [&] {
             Click("CB_TLS_Server_Enable");
             Click("CB_TLS_Server_Enable");
         },
         true},
        {"character typed and deleted",
         [&] {
             QTest::keyClicks(E("E_NTP_Server_URL"), "x");
             QTest::keyClick(E("E_NTP_Server_URL"), Qt::Key_Backspace);
         },
         true},
        {"pasted certificate", [&] { W<QPlainTextEdit>("E_TLS_Server_Root_Cert")->insertPlainText("a\nb"); },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Messages.Questions.clear();
        c.Act();
        // No keeps the form open, Yes closes it without writing.
        Messages.Answers = {false, true};
        Click("Btn_Cancel");
        if (c.Asks) {
            EXPECT_TRUE(Form->isVisible());
            Click("Btn_Cancel");
            EXPECT_EQ(Messages.Questions, QStringList({"Do you want to exit without saving changes?",
                                                       "Do you want to exit without saving changes?"}));
        } else {
            EXPECT_TRUE(Messages.Questions.isEmpty());
        }
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(App.Files.Par_Gen));
    }
}

TEST_F(Par_Gen_Form, close_box_and_escape_never_ask_or_write)
{
    Open();
    QTest::keyClicks(E("E_Ethernet_IP1"), "9");
    QTest::keyClick(E("E_Ethernet_IP1"), Qt::Key_Escape);
    QTest::keyClick(E("E_Ethernet_IP1"), Qt::Key_Return);
    EXPECT_TRUE(Form->isVisible());
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_FALSE(QFile::exists(App.Files.Par_Gen));

    // The next opening forgets what was typed.
    Open();
    EXPECT_EQ(E("E_Ethernet_IP1")->text(), "192");
    EXPECT_FALSE(Form->Is_Change);
}

TEST_F(Par_Gen_Form, dot_moves_along_the_address_chains)
{
    struct TCase {
        const char* From;
        const char* To; // nullptr: the focus stays
    };
    const TCase cases[] = {
        {"E_IEC61850_Server_IP1", "E_IEC61850_Server_IP2"},
        {"E_IEC61850_Server_IP4", "E_IEC61850_Server_SM1"},
        {"E_IEC61850_Server_SM4", "E_IEC61850_Server_GAT1"},
        {"E_IEC61850_Server_GAT4", nullptr},
        {"E_Ethernet_IP4", "E_Ethernet_SM1"},
        {"E_Ethernet_SM4", "E_Ethernet_GAT1"},
        {"E_Ethernet_GAT4", nullptr},
        {"E_EthConn_Pri_DNS_IP4", "E_EthConn_Sec_DNS_IP1"},
        {"E_EthConn_Sec_DNS_IP4", nullptr},
    };
    Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.From);
        QLineEdit* from = E(c.From);
        from->setFocus();
        const QString before = from->text();
        QTest::keyClick(from, Qt::Key_Period);
        EXPECT_EQ(from->text(), before);
        EXPECT_EQ(QApplication::focusWidget(), c.To ? E(c.To) : from);
    }
    // The keypad's dot too; anything else goes in as typed.
    E("E_Ethernet_IP1")->setFocus();
    QTest::keyClick(E("E_Ethernet_IP1"), Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), E("E_Ethernet_IP2"));
    // The byte reached by the dot is selected, so typing replaces it.
    QTest::keyClicks(E("E_Ethernet_IP2"), "a -");
    EXPECT_EQ(E("E_Ethernet_IP2")->text(), "a -");
    // The port has no key handler: the dot is typed.
    QTest::keyClicks(E("E_Ethernet_TCP_Port"), ".");
    EXPECT_EQ(E("E_Ethernet_TCP_Port")->text(), "10001.");
}

TEST_F(Par_Gen_Form, dot_stops_before_a_disabled_or_hidden_successor)
{
    Open();
    Click("CB_EthConn_En_DHCP_Cable");
    // Enabled again by hand, so only its successor is disabled.
    E("E_IEC61850_Server_IP3")->setEnabled(true);
    E("E_IEC61850_Server_IP3")->setFocus();
    QTest::keyClick(E("E_IEC61850_Server_IP3"), Qt::Key_Period);
    EXPECT_EQ(QApplication::focusWidget(), E("E_IEC61850_Server_IP3"));
    Click("CB_EthConn_En_DHCP_Cable");

    QTest::mouseClick(CP("CP_Ethernet_Connection"), Qt::LeftButton, {}, QPoint(40, 10));
    E("E_IEC61850_Server_IP4")->setFocus();
    QTest::keyClick(E("E_IEC61850_Server_IP4"), Qt::Key_Period);
    EXPECT_EQ(QApplication::focusWidget(), E("E_IEC61850_Server_SM1"));
}

TEST_F(Par_Gen_Form, tab_order_follows_panels_rows_and_bytes)
{
    Open();
    const char* order[] = {"E_IEC61850_Server_SM4",  "CB_IEC61850_Server_En_GAT",  "E_IEC61850_Server_GAT1",
                           "E_IEC61850_Server_GAT2", "E_IEC61850_Server_GAT3",     "E_IEC61850_Server_GAT4",
                           "E_IEC61850_Server_Port", "E_IEC61850_Server_Password", "CB_TLS_Server_Enable",
                           "E_Ethernet_IP1"};
    W<QWidget>(order[0])->setFocus();
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), order[i]);
    }
    E("E_NTP_Poll_Time")->setFocus();
    QTest::keyClick(E("E_NTP_Poll_Time"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Btn_OK");
}

TEST_F(Par_Gen_Form, width_springs_back_to_460)
{
    Open();
    Form->resize(640, 820);
    EXPECT_EQ(Form->width(), 460);
    EXPECT_EQ(Form->height(), 820);
    Form->resize(460, 400);
    EXPECT_EQ(Form->height(), 400);
}

TEST_F(Par_Gen_Form, wheel_scrolls_the_group_also_over_a_field)
{
    Open();
    Click("CB_TLS_Server_Enable");
    QScrollBar* bar = W<QScrollArea>("CPG")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    const auto wheel = [&](QWidget* target, int delta) {
        const QPoint at = target->rect().center();
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    const int line = bar->singleStep() * QApplication::wheelScrollLines();
    wheel(E("E_EthConn_Device_Name"), -120);
    EXPECT_EQ(bar->value(), line);
    wheel(W<QPlainTextEdit>("E_TLS_Server_Key")->viewport(), -120);
    EXPECT_EQ(bar->value(), 2 * line);
    wheel(CP("CP_Ethernet"), 120);
    EXPECT_EQ(bar->value(), line);
    // Small touchpad steps add up to a notch.
    for (int i = 0; i < 4; ++i)
        wheel(E("E_IEC61850_Server_Port"), -30);
    EXPECT_EQ(bar->value(), 2 * line);
}

TEST_F(Par_Gen_Form, device_name_takes_31_typed_characters_but_keeps_a_longer_stored_one)
{
    Open();
    QLineEdit* name = E("E_EthConn_Device_Name");
    QTest::keyClicks(name, QString(40, u'n'));
    EXPECT_EQ(name->text(), QString(31, u'n'));

    TPar_Gen par;
    par.Eth_Conn_Device_Name = QString(40, u'x');
    par.NTP_Poll_Time = QStringLiteral("1");
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, par), QString());
    Form->hide();
    Open();
    EXPECT_EQ(name->text(), QString(40, u'x'));
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "yz");
    EXPECT_EQ(name->text(), QString(40, u'x'));
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text().size(), 39);
}

TEST_F(Par_Gen_Form, ok_validates_then_writes_what_the_form_holds)
{
    Write_File_Bytes(App.Files.Par_Gen, Read_File_Bytes(Test_Data(QStringLiteral("params/legacy.xml"))));
    Open();
    EXPECT_EQ(E("E_EthConn_Pri_DNS_IP1")->text(), "4");
    EXPECT_TRUE(CB("CB_EthConn_Enable_DNS")->isChecked());
    EXPECT_EQ(E("E_IEC61850_Server_IP4")->text(), "20");
    EXPECT_FALSE(Form->Is_Change);

    // A DNS byte out of range: refused, nothing written, everything stays.
    QLineEdit* dns = E("E_EthConn_Sec_DNS_IP2");
    dns->selectAll();
    QTest::keyClicks(dns, "300");
    Click("Btn_OK");
    EXPECT_EQ(Messages.Errors, QStringList{"Error Secondary DNS!! DNS 2 must be between 0 and 255"});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(dns->text(), "300");
    EXPECT_TRUE(Form->Is_Change);
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen),
              Read_File_Bytes(Test_Data(QStringLiteral("params/legacy.xml"))));

    dns->selectAll();
    QTest::keyClicks(dns, "007");
    Click("CB_TLS_Server_Enable");
    W<QPlainTextEdit>("E_TLS_Server_Server_Cert")->setFocus();
    W<QPlainTextEdit>("E_TLS_Server_Server_Cert")
        ->insertPlainText("-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----");
    QTest::keyClicks(E("E_TLS_Server_Key_Pass"), "s3cret");
    Click("CB_EthConn_En_DHCP_Cable");
    QTest::keyClicks(E("E_EthConn_Device_Name"), "bay1");
    Click("Btn_OK");
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);

    const QByteArray written = Read_File_Bytes(App.Files.Par_Gen);
    for (const char* part :
         {"<Par_Gen><IEC61850_Server_IP1>192</IEC61850_Server_IP1>",
          "<IEC61850_Server_IP4>20</IEC61850_Server_IP4>",
          "<IEC61850_Server_EN_GAT>1</IEC61850_Server_EN_GAT>",
          "<Eth_Conn_Device_Name>bay1</Eth_Conn_Device_Name><Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable>"
          "<Eth_Conn_DHCP_WiFi>0</Eth_Conn_DHCP_WiFi><Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>"
          "<Eth_Conn_Primary_DNS1>4</Eth_Conn_Primary_DNS1>",
          "<Eth_Conn_Secondary_DNS2>007</Eth_Conn_Secondary_DNS2>",
          "<TLS_Server_Enable>1</TLS_Server_Enable><TLS_Server_Key/>"
          "<TLS_Server_Key_Password>s3cret</TLS_Server_Key_Password>"
          "<TLS_Server_Server_Certificate>-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----"
          "</TLS_Server_Server_Certificate>",
          "<NTP_Poll_Time>60</NTP_Poll_Time></Par_Gen><!--SW_VERSION = 1.004-->"}) {
        EXPECT_TRUE(written.contains(part)) << part;
    }
    EXPECT_TRUE(written.endsWith("<!--SW_VERSION = 1.004-->"));
    EXPECT_FALSE(written.contains("IEC61850_Server_DNS"));
    EXPECT_FALSE(written.contains("Modbus"));
    EXPECT_EQ(File_Mode(App.Files.Par_Gen), 0600u);

    // The next opening shows what was written.
    Open();
    EXPECT_EQ(W<QPlainTextEdit>("E_TLS_Server_Server_Cert")->toPlainText(),
              "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----");
    EXPECT_EQ(CP("CP_TLS_Server")->height(), 205);
    EXPECT_FALSE(E("E_IEC61850_Server_IP1")->isEnabled());
}

TEST_F(Par_Gen_Form, new_configuration_needs_a_poll_time_and_messages_follow_the_language)
{
    App.Lang.Set(1921, QStringLiteral("Tempo di polling errato"));
    Open();
    Click("Btn_OK");
    EXPECT_EQ(Messages.Errors, QStringList{"Tempo di polling errato"});
    EXPECT_FALSE(QFile::exists(App.Files.Par_Gen));

    QTest::keyClicks(E("E_NTP_Poll_Time"), "0");
    Click("Btn_OK");
    EXPECT_EQ(Messages.Errors.size(), 1);
    EXPECT_FALSE(Form->isVisible());
    const TPar_Gen_Read read = Read_ParGen(App.Files.Par_Gen);
    TPar_Gen expected;
    expected.NTP_Poll_Time = QStringLiteral("0");
    EXPECT_EQ(read.Values, expected);
}

TEST_F(Par_Gen_Form, disabled_bytes_are_still_validated)
{
    Open();
    E("E_IEC61850_Server_IP2")->setText(QStringLiteral("256"));
    QTest::keyClicks(E("E_NTP_Poll_Time"), "5");
    Click("CB_EthConn_En_DHCP_Cable");
    ASSERT_FALSE(E("E_IEC61850_Server_IP2")->isEnabled());
    Click("Btn_OK");
    EXPECT_EQ(Messages.Errors, QStringList{"Error IEC61850 Server!! IP Address 2 must be between 0 and 255"});
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(Par_Gen_Form, malformed_file_is_reported_and_left_alone)
{
    const QByteArray bad = Read_File_Bytes(Test_Data(QStringLiteral("params/malformed.xml")));
    Write_File_Bytes(App.Files.Par_Gen, bad);
    Open();
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains(QStringLiteral("ParGen.xml")));
    EXPECT_TRUE(Messages.Errors[0].contains(QStringLiteral("line 2")));
    EXPECT_EQ(E("E_Ethernet_IP1")->text(), "192");
    EXPECT_FALSE(Form->Is_Change);
    Click("Btn_Cancel");
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen), bad);
}

TEST_F(Par_Gen_Form, unwritable_folder_keeps_the_form_open_and_the_old_file)
{
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                          | QFile::ExeGroup);
    QFile::setPermissions(App.Projects_Dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                | QFile::ExeGroup);
    const QByteArray old = Read_File_Bytes(Test_Data(QStringLiteral("params/full.xml")));
    Write_File_Bytes(App.Files.Par_Gen, old);
    Open();
    E("E_Ethernet_IP4")->setText(QStringLiteral("99"));
    {
        TUnwritable_Folder lock(App.Project_Dir);
        Click("Btn_OK");
    }
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains(QStringLiteral("ParGen.xml")))
        << Messages.Errors[0].toStdString();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(E("E_Ethernet_IP4")->text(), "99");
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen), old);

    // Once the folder is writable again, OK goes through.
    Click("Btn_OK");
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_ParGen(App.Files.Par_Gen).Values.Ethernet_IP4, "99");
}

TEST_F(Par_Gen_Form, language_change_renews_captions_but_not_panel_titles)
{
    App.Lang.Set(443, QStringLiteral("Indirizzo IP"));
    App.Lang.Set(444, QStringLiteral("Primo byte"));
    App.Lang.Set(442, QStringLiteral("Rete"));
    App.Lang.Set(400, QStringLiteral("Comunicazione"));
    Form->Set_Lang();
    EXPECT_EQ(W<QLabel>("L_Ethernet_IP")->text(), "Indirizzo IP");
    EXPECT_EQ(E("E_Ethernet_IP1")->toolTip(), "Primo byte");
    EXPECT_EQ(Form->windowTitle(), "Comunicazione");
    EXPECT_EQ(CP("CP_Ethernet")->Title(), "4. Ethernet");
}

// Pictures of the form for a person to look at: run with TESSARA_SHOTS_DIR set.
TEST_F(Par_Gen_Form, screenshots)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    Write_File_Bytes(App.Files.Par_Gen, Read_File_Bytes(Test_Data(QStringLiteral("params/full.xml"))));
    Open();
    QTest::qWait(50);
    EXPECT_TRUE(Form->grab().save(shots + QStringLiteral("/par_gen_tls_on_top.png")));
    W<QScrollArea>("CPG")->widget()->grab().save(shots + QStringLiteral("/par_gen_all_panels.png"));
    W<QScrollArea>("CPG")->ensureWidgetVisible(E("E_NTP_Poll_Time"));
    QTest::qWait(50);
    EXPECT_TRUE(Form->grab().save(shots + QStringLiteral("/par_gen_ntp.png")));
    Click("CB_EthConn_En_DHCP_Cable");
    QTest::mouseClick(CP("CP_Ethernet_Connection"), Qt::LeftButton, {}, QPoint(40, 10));
    W<QScrollArea>("CPG")->verticalScrollBar()->setValue(0);
    QTest::qWait(50);
    EXPECT_TRUE(Form->grab().save(shots + QStringLiteral("/par_gen_dhcp_collapsed.png")));
}

namespace {

// Characters no XML file can carry never reach a field: pasted or typed, they are
// dropped, and OK writes what the field shows.
TEST_F(Par_Gen_Form, fields_drop_what_xml_cannot_carry)
{
    Open();
    const QString hostile = QStringLiteral("pool") + QChar(1) + QStringLiteral(".ntp") + QChar(0xFFFE)
                            + QStringLiteral(".org") + QChar(0);
    QLineEdit* url = E("E_NTP_Server_URL");
    url->clear();
    url->setFocus();
    QApplication::clipboard()->setText(hostile);
    QTest::keyClick(url, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(url->text(), QStringLiteral("pool.ntp.org"));
    EXPECT_EQ(url->cursorPosition(), 12);
    // Typed through the keyboard layer as well (an input method may hand one over).
    url->insert(QString(QChar(0x1F)));
    EXPECT_EQ(url->text(), QStringLiteral("pool.ntp.org"));

    Click("CB_TLS_Server_Enable");
    auto* key = W<QPlainTextEdit>(QStringLiteral("E_TLS_Server_Key"));
    key->setFocus();
    QApplication::clipboard()->setText(
        QStringLiteral("-----BEGIN KEY-----\n\u0002AB\u000BCD\n-----END KEY-----"));
    QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(key->toPlainText(), QStringLiteral("-----BEGIN KEY-----\nABCD\n-----END KEY-----"));

    E("E_NTP_Poll_Time")->setText(QStringLiteral("60"));
    Click("Btn_OK");
    ASSERT_EQ(Form->result(), QDialog::Accepted) << Messages.Shown.join(u'/').toStdString();
    const QByteArray written = Read_File_Bytes(App.Files.Par_Gen);
    EXPECT_FALSE(written.contains("&#")) << written.toStdString();
    const TPar_Gen_Read read = Read_ParGen(App.Files.Par_Gen);
    EXPECT_EQ(read.Error, QString());
    EXPECT_EQ(read.Values.NTP_Server_URL, QStringLiteral("pool.ntp.org"));
    EXPECT_EQ(read.Values.TLS_Server_Key, key->toPlainText());
}

} // namespace
