#include "lang/text_ids.h"
#include "params/par_gen.h"
#include "params/par_gen_form.h"
#include "params_test_support.h"
#include "session/app_state.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"
#include "support/tls_material.h"
#include "tables/tls_known_cert_file.h"
#include "widgets/collapsible_panel_ui.h"
#include "widgets/message_box_ui.h"
#include "widgets/mnemonics_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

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
        // The lines below the TLS fields follow the opening.
        ASSERT_TRUE(Form->TLS_Inspector.Wait());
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
    EXPECT_EQ(Plain_Caption(CB("CB_TLS_Server_En_Known_Cert")->text()), "Enable Only Known Certificates");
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
    // The TLS rows carry a line below each key and certificate field and below the
    // known-certificates box, and the Details button below that.
    EXPECT_EQ(geometry(), (G{{0, 206}, {206, 178}, {384, 300}, {684, 178}, {862, 94}}));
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

TEST_F(Par_Gen_Form, every_way_out_asks_before_changes_are_thrown_away)
{
    struct TWay {
        const char* Name;
        std::function<void()> Leave;
    };
    const std::vector<TWay> ways = {
        {"Cancel", [&] { Click("Btn_Cancel"); }},
        {"close box", [&] { Form->close(); }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        // Without changes: closes at once.
        Open();
        Messages.Questions.clear();
        way.Leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_TRUE(Messages.Questions.isEmpty());

        // With a change: No keeps the form and what was typed, Yes closes without writing.
        Open();
        QTest::keyClicks(E("E_Ethernet_IP1"), "9");
        Messages.Answers = {false};
        way.Leave();
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(E("E_Ethernet_IP1")->text(), "1929");
        EXPECT_EQ(Messages.Questions, QStringList{"Do you want to exit without saving changes?"});
        Messages.Answers = {true};
        way.Leave();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->result(), QDialog::Rejected);
        EXPECT_EQ(Messages.Questions.size(), 2);
        EXPECT_FALSE(QFile::exists(App.Files.Par_Gen));
    }

    // Escape and Enter are bound to no button: the form stays, nothing is asked.
    Open();
    Messages.Questions.clear();
    QTest::keyClicks(E("E_Ethernet_IP1"), "9");
    QTest::keyClick(E("E_Ethernet_IP1"), Qt::Key_Escape);
    QTest::keyClick(E("E_Ethernet_IP1"), Qt::Key_Return);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Messages.Questions.isEmpty());

    // The next opening forgets what was typed.
    Form->hide();
    Open();
    EXPECT_EQ(E("E_Ethernet_IP1")->text(), "192");
    EXPECT_FALSE(Form->Is_Change);
}

// The real question box: its buttons speak the interface language and Enter means No.
TEST_F(Par_Gen_Form, the_question_box_defaults_to_no)
{
    TMessage_Boxes boxes(&App.Lang);
    App.Messages = &boxes;
    App.Lang.Set(1190, QStringLiteral("Ja"));
    App.Lang.Set(1191, QStringLiteral("Nein"));
    Open();
    QTest::keyClicks(E("E_NTP_Server_URL"), "pool");
    QStringList seen;
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->text() << Plain_Caption(box->button(QMessageBox::Yes)->text())
             << Plain_Caption(box->button(QMessageBox::No)->text());
        if (box->defaultButton() == box->button(QMessageBox::No))
            seen << QStringLiteral("No is the default");
        QTest::keyClick(box, Qt::Key_Return);
    });
    Form->close();
    EXPECT_EQ(seen, QStringList(
                        {"Do you want to exit without saving changes?", "Ja", "Nein", "No is the default"}));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(E("E_NTP_Server_URL")->text(), "pool");

    // The error box's single button too.
    App.Lang.Set(1192, QStringLiteral("Verstanden"));
    seen.clear();
    QTimer::singleShot(100, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << Plain_Caption(box->button(QMessageBox::Ok)->text());
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    Click("Btn_OK");
    EXPECT_EQ(seen, QStringList{"Verstanden"});
    EXPECT_TRUE(Form->isVisible());

    App.Messages = &Messages;
    Messages.Answers = {true};
    Click("Btn_Cancel");
    EXPECT_FALSE(Form->isVisible());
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

TEST_F(Par_Gen_Form, every_tab_stop_is_a_field_or_a_button_that_shows)
{
    Open();
    Click("CB_TLS_Server_Enable");
    E("E_EthConn_Device_Name")->setFocus();
    QStringList stops;
    for (int i = 0; i < 80; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        EXPECT_TRUE(qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
                    || qobject_cast<QAbstractButton*>(focus))
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
        stops << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        if (QApplication::focusWidget() == E("E_EthConn_Device_Name"))
            break;
    }
    EXPECT_EQ(stops.first(), "E_EthConn_Device_Name");
    EXPECT_EQ(stops.last(), "Btn_Cancel");
    EXPECT_FALSE(stops.contains("CPG"));
}

TEST_F(Par_Gen_Form, refused_ok_brings_the_field_at_fault_into_view_with_the_focus)
{
    struct TCase {
        const char* Field;
        const char* Bad;
        const char* Message;
    };
    const TCase cases[] = {
        {"E_IEC61850_Server_SM3", "256", "Error IEC61850 Server!! SubNet Mask 3 must be between 0 and 255"},
        {"E_Ethernet_UDP_Port", "10000",
         "Error Ethernet!! UDP Port must be between 0 and 65535 and different from 10000"},
        {"E_NTP_Poll_Time", "x", "Error NTP!! Poll Time must be between 0 and 10000000 seconds"},
    };
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("60");
    par.TLS_Server_Enable = true;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, par), QString());
    const auto in_view = [&](QWidget* w) {
        QScrollArea* group = W<QScrollArea>("CPG");
        const QRect at(w->mapTo(group->viewport(), QPoint(0, 0)), w->size());
        return group->viewport()->rect().contains(at);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        Open();
        Messages.Errors.clear();
        QLineEdit* field = E(c.Field);
        field->setText(QString::fromLatin1(c.Bad));
        W<QScrollArea>("CPG")->verticalScrollBar()->setValue(0);
        // The panel of the field collapsed: it opens again.
        TCollapsible_Panel* panel = qobject_cast<TCollapsible_Panel*>(field->parentWidget()->parentWidget());
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(40, 10));
        ASSERT_FALSE(field->isVisible());
        Click("Btn_OK");
        EXPECT_EQ(Messages.Errors, QStringList{QString::fromLatin1(c.Message)});
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_TRUE(in_view(field));
        EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.Bad));
        Messages.Answers = {true};
        Click("Btn_Cancel");
    }

    // Under DHCP the byte is disabled: shown, though the focus cannot go there.
    Open();
    E("E_Ethernet_SM2")->setText(QStringLiteral("300"));
    Click("CB_EthConn_En_DHCP_Cable");
    W<QScrollArea>("CPG")->verticalScrollBar()->setValue(0);
    Click("Btn_OK");
    EXPECT_EQ(Messages.Errors.last(), "Error Ethernet!! SubNet Mask 2 must be between 0 and 255");
    EXPECT_TRUE(in_view(E("E_Ethernet_SM2")));
}

TEST_F(Par_Gen_Form, key_and_certificate_fields_show_their_first_line_and_count_their_lines)
{
    const QString key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASCAT8wggE7\n"
                       "-----END PRIVATE KEY-----\n");
    const QString cert =
        QStringLiteral("-----BEGIN CERTIFICATE-----\nQUJD\nREVG\n-----END CERTIFICATE-----\n");
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("60");
    par.TLS_Server_Enable = true;
    par.TLS_Server_Key = key;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, par), QString());
    const auto top_line = [](QPlainTextEdit* memo) {
        return memo->cursorForPosition(QPoint(2, 2)).block().text();
    };

    Open();
    QPlainTextEdit* key_field = W<QPlainTextEdit>("E_TLS_Server_Key");
    QPlainTextEdit* root = W<QPlainTextEdit>("E_TLS_Server_Root_Cert");
    EXPECT_EQ(top_line(key_field), "-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(key_field->toolTip(), "Insert the Key for TLS\nLines in the field: 3");
    EXPECT_EQ(root->toolTip(), "Insert the Certificate for the Root\nLines in the field: 0");

    // Pasted with Ctrl+V: the first line shows, not the empty one after the last break.
    QGuiApplication::clipboard()->setText(cert);
    root->setFocus();
    QTest::keyClick(root, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(root->toPlainText(), cert);
    EXPECT_EQ(top_line(root), "-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(root->toolTip(), "Insert the Certificate for the Root\nLines in the field: 4");

    // Typed at its end, then left: the first line again.
    key_field->setFocus();
    key_field->moveCursor(QTextCursor::End);
    QTest::keyClicks(key_field, "x");
    QTest::keyClick(key_field, Qt::Key_Tab);
    EXPECT_EQ(top_line(key_field), "-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(key_field->toolTip(), "Insert the Key for TLS\nLines in the field: 4");

    // The key is no readable key: saved once the user says so.
    Messages.Answers = {true};
    Click("Btn_OK");
    EXPECT_EQ(Messages.Default_No_Questions.size(), 1);
    ASSERT_FALSE(Form->isVisible());
    Open();
    EXPECT_EQ(top_line(root), "-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(root->toPlainText(), cert);
    EXPECT_EQ(Read_ParGen(App.Files.Par_Gen).Values.TLS_Server_Key, key + u'x');
}

// Opening the form and pressing OK writes the file it read, byte for byte: line ends of
// every kind, no-break spaces and Unicode separators in keys and certificates, and
// values longer than Qt's 32767-character line edits.
TEST_F(Par_Gen_Form, ok_without_edits_keeps_every_byte)
{
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("60");
    par.TLS_Server_Enable = true;
    par.TLS_Server_Key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\r\nMIIB\u00A0VQ\r\n-----END PRIVATE KEY-----\r\n");
    par.TLS_Server_Server_Certificate = QString::fromUtf8("A\u2028B\u2029C\rD\n\nE  ");
    par.TLS_Server_Root_Certificate = QStringLiteral("\r\n\r\nroot\r");
    par.IEC61850_Server_Password = QString(40000, u'p');
    par.NTP_Server_URL = QString(33000, u'u') + QStringLiteral("\u00A0.example");
    par.Eth_Conn_Device_Name = QString(45, u'n');
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, par), QString());
    const QByteArray before = Read_File_Bytes(App.Files.Par_Gen);

    Open();
    // Looked at, not changed: each key and certificate field gets and loses the focus.
    for (const char* name : {"E_TLS_Server_Key", "E_TLS_Server_Server_Cert", "E_TLS_Server_Root_Cert"}) {
        W<QPlainTextEdit>(QString::fromLatin1(name))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    }
    E("E_NTP_Poll_Time")->setFocus();
    Click("Btn_OK");
    ASSERT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen), before);

    // What is edited is kept as typed: Shift+Enter is a line break like Enter, a long
    // password grows by the typed character.
    Open();
    QPlainTextEdit* root = W<QPlainTextEdit>("E_TLS_Server_Root_Cert");
    root->selectAll();
    QTest::keyClicks(root, "ab");
    QTest::keyClick(root, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(root, QStringLiteral("c\u00A0d"));
    QLineEdit* password = E("E_IEC61850_Server_Password");
    password->setFocus();
    password->end(false);
    QTest::keyClicks(password, "q");
    Messages.Answers = {true};
    Click("Btn_OK");
    EXPECT_EQ(Messages.Default_No_Questions.size(), 1);
    ASSERT_FALSE(Form->isVisible());
    const TPar_Gen saved = Read_ParGen(App.Files.Par_Gen).Values;
    EXPECT_EQ(saved.TLS_Server_Root_Certificate, QStringLiteral("ab\nc\u00A0d"));
    EXPECT_EQ(saved.IEC61850_Server_Password, QString(40000, u'p') + u'q');
    EXPECT_EQ(saved.TLS_Server_Key, par.TLS_Server_Key);
    EXPECT_EQ(saved.TLS_Server_Server_Certificate, par.TLS_Server_Server_Certificate);
    EXPECT_EQ(saved.NTP_Server_URL, par.NTP_Server_URL);
}

TEST_F(Par_Gen_Form, cannot_be_maximised)
{
    Open();
    const int height = Form->height();
    Form->showMaximized();
    QTest::qWait(20);
    EXPECT_FALSE(Form->isMaximized());
    EXPECT_EQ(Form->width(), 460);
    EXPECT_EQ(Form->height(), height);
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
    wheel(CP("CP_IEC61850_Server"), 120);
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
    Messages.Answers = {true};
    Click("Btn_OK");
    EXPECT_EQ(Messages.Default_No_Questions.size(), 1);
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
    EXPECT_EQ(CP("CP_TLS_Server")->height(), 300);
    EXPECT_FALSE(E("E_IEC61850_Server_IP1")->isEnabled());
}

TEST_F(Par_Gen_Form, new_configuration_needs_a_poll_time_and_messages_follow_the_language)
{
    App.Lang.Set(Txt::ParGen_NTP_Poll_Time_Error, QStringLiteral("Tempo di polling errato"));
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

TEST_F(Par_Gen_Form, language_change_renews_captions_and_panel_titles)
{
    App.Lang.Set(Txt::ParGen_Ethernet_IP, QStringLiteral("Indirizzo IP"));
    App.Lang.Set(Txt::ParGen_Ethernet_IP1_Hint, QStringLiteral("Primo byte"));
    App.Lang.Set(Txt::ParGen_Ethernet_Panel, QStringLiteral("Rete"));
    App.Lang.Set(Txt::ParGen_Title, QStringLiteral("Comunicazione"));
    Form->Set_Lang();
    EXPECT_EQ(W<QLabel>("L_Ethernet_IP")->text(), "Indirizzo IP");
    EXPECT_EQ(E("E_Ethernet_IP1")->toolTip(), "Primo byte");
    EXPECT_EQ(Form->windowTitle(), "Comunicazione");
    EXPECT_EQ(CP("CP_Ethernet")->Title(), "4. Rete");
}

// A language chosen while the form is open (as Options does it) renames every panel; a
// panel painted afterwards shows the new title.
TEST_F(Par_Gen_Form, panel_titles_follow_each_shipped_language_with_the_form_open)
{
    Open();
    const std::pair<const char*, Txt::Id> panels[] = {
        {"CP_Ethernet_Connection", Txt::ParGen_Connection_Panel},
        {"CP_IEC61850_Server", Txt::ParGen_Server_Panel},
        {"CP_TLS_Server", Txt::ParGen_TLS_Panel},
        {"CP_Ethernet", Txt::ParGen_Ethernet_Panel},
        {"CP_NTP", Txt::ParGen_NTP_Panel}};
    for (const char* language : {"Deutsch", "Italiano", "English"}) {
        App.Lang.Reset_To_Defaults();
        App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                     + QString::fromLatin1(language) + QStringLiteral(".lng"));
        App.Lang_Windows.Set_Lang();
        int n = 1;
        for (const auto& [name, text] : panels) {
            const QString wanted = QStringLiteral("%1. ").arg(n++) + App.Lang[text];
            EXPECT_EQ(CP(name)->Title(), wanted) << language << " " << name;
        }
    }
    EXPECT_EQ(CP("CP_Ethernet_Connection")->Title(), "1. Ethernet Connection");
    App.Lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng"));
    App.Lang_Windows.Set_Lang();
    EXPECT_EQ(CP("CP_Ethernet_Connection")->Title(), "1. Ethernet-Verbindung");
}

// Opened, the form has the focus in its first field; from there Tab reaches every button,
// and the keyboard alone saves.
TEST_F(Par_Gen_Form, opens_in_its_first_field_and_every_button_is_reached_by_tab)
{
    ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("params/full.xml")), App.Files.Par_Gen));
    Open();
    EXPECT_EQ(QApplication::focusWidget(), E("E_EthConn_Device_Name"));
    QStringList reached;
    for (QWidget* w : Tab_Round(Form.get()))
        reached << w->objectName();
    for (QAbstractButton* b : Pressable_Buttons(Form.get()))
        EXPECT_TRUE(reached.contains(b->objectName())) << b->objectName().toStdString();
    // Opened again after Cancel: back in the first field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    Form->hide();
    Open();
    EXPECT_EQ(QApplication::focusWidget(), E("E_EthConn_Device_Name"));

    Key_To_Focus(Form.get(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("bay-7"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    ASSERT_TRUE(Tab_To(Form.get(), W<QPushButton>("Btn_OK")));
    Key_To_Focus(Form.get(), Qt::Key_Space);
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_ParGen(App.Files.Par_Gen).Values.Eth_Conn_Device_Name, "bay-7");
}

// TLS on with a key, its certificate and the root that signed it, judged on 1 June 2025.
class Par_Gen_Form_Tls : public Par_Gen_Form {
protected:
    void SetUp() override
    {
        Par_Gen_Form::SetUp();
        using namespace Tls_Material;
        Par.TLS_Server_Enable = true;
        Par.TLS_Server_Key = Key_Pem(Key);
        Par.TLS_Server_Server_Certificate = Certificate_Pem({.Subject = QStringLiteral("bay1.example"),
                                                             .Key = Key,
                                                             .Issuer = QStringLiteral("Bay Root"),
                                                             .Issuer_Key = Root_Key});
        Par.TLS_Server_Root_Certificate = Certificate_Pem({.Subject = QStringLiteral("Bay Root"),
                                                           .Key = Root_Key,
                                                           .Not_After = Day(2025, 6, 21),
                                                           .Authority = true});
        Par.NTP_Poll_Time = QStringLiteral("60");
        Form->TLS_Clock = [] { return Day(2025, 6, 1); };
    }
    static QDateTime Day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }
    QLabel* Info(const char* name) { return W<QLabel>(QString::fromLatin1(name)); }
    static bool Warned(QLabel* label) { return label->property("Warning").toBool(); }
    // Replaces the field's whole text through the clipboard, as a user pastes.
    void Paste_Into(const char* name, const QString& text)
    {
        QWidget* field = W<QWidget>(QString::fromLatin1(name));
        field->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(Form->TLS_Inspector.Wait());
    }

    Tls_Material::TKey Key = Tls_Material::Ec_Key();
    Tls_Material::TKey Root_Key = Tls_Material::Ec_Key();
    TPar_Gen Par;
};

TEST_F(Par_Gen_Form_Tls, a_pasted_key_of_another_certificate_shows_the_finding_under_the_key)
{
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    QLabel* key = Info("L_TLS_Server_Key_Info");
    QLabel* server = Info("L_TLS_Server_Server_Cert_Info");
    QLabel* root = Info("L_TLS_Server_Root_Cert_Info");
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), "EC P-256 private key");
    EXPECT_FALSE(Warned(key));
    EXPECT_TRUE(server->text().startsWith(QStringLiteral("CN=bay1.example"))) << server->text().toStdString();
    EXPECT_TRUE(server->toolTip().contains(QStringLiteral("Valid until: 2030-01-01")));
    EXPECT_FALSE(Warned(server));
    EXPECT_EQ(root->text(), "Expires on 2025-06-21, in 20 days");
    EXPECT_TRUE(Warned(root));
    // Each line sits right below its field.
    EXPECT_EQ(key->y(), W<QWidget>("E_TLS_Server_Key")->geometry().bottom() + 1);
    EXPECT_GT(W<QWidget>("L_TLS_Server_Key_Pass")->y(), key->geometry().bottom());

    const QString stranger = Tls_Material::Key_Pem(Tls_Material::Ec_Key());
    Paste_Into("E_TLS_Server_Key", stranger);
    ASSERT_EQ(Form->Build_Par_Gen().TLS_Server_Key, stranger);
    EXPECT_TRUE(Warned(key));
    EXPECT_EQ(key->toolTip(), "The key does not belong to the server certificate");
    EXPECT_TRUE(key->text().startsWith(QStringLiteral("The key does not belong")))
        << key->text().toStdString();
    EXPECT_EQ(key->palette().color(QPalette::WindowText), QColor(192, 56, 0));
    EXPECT_NE(server->palette().color(QPalette::WindowText), QColor(192, 56, 0));
    EXPECT_TRUE(Form->Is_Change);

    // Half of it, then nothing: each edit renews the line.
    Paste_Into("E_TLS_Server_Key", stranger.left(stranger.size() / 2));
    EXPECT_EQ(key->toolTip(), "No readable private key in this text");
    Paste_Into("E_TLS_Server_Key", QStringLiteral(" "));
    EXPECT_EQ(key->toolTip(), "TLS is enabled but the key is empty");
}

// OK asks before it saves TLS material with findings in place of what the file holds,
// with No as the default; material saved so before is not asked about again.
TEST_F(Par_Gen_Form_Tls, ok_asks_before_saving_a_key_or_certificate_with_a_finding)
{
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    const QByteArray before = Read_File_Bytes(App.Files.Par_Gen);
    // The root certificate expires soon, as saved: an OK without TLS edits asks nothing.
    Open();
    QTest::keyClicks(E("E_NTP_Poll_Time"), "0");
    Click("Btn_OK");
    EXPECT_TRUE(Messages.Questions.isEmpty()) << Messages.Questions.join(u'|').toStdString();
    ASSERT_FALSE(Form->isVisible());
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());

    Open();
    const QString stranger = Tls_Material::Key_Pem(Tls_Material::Ec_Key());
    Paste_Into("E_TLS_Server_Key", stranger);
    Messages.Answers = {false};
    Click("Btn_OK");
    ASSERT_EQ(Messages.Default_No_Questions.size(), 1);
    EXPECT_EQ(Messages.Default_No_Questions[0], "The TLS material about to be saved has findings:\n\n"
                                                "Key: The key does not belong to the server certificate\n"
                                                "Root Certificate: Expires on 2025-06-21, in 20 days\n\n"
                                                "Save it all the same?");
    // No: nothing written, the form stays with the pasted key.
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen), before);
    EXPECT_EQ(Form->Build_Par_Gen().TLS_Server_Key, stranger);

    Messages.Answers = {true};
    Click("Btn_OK");
    EXPECT_EQ(Messages.Default_No_Questions.size(), 2);
    ASSERT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_ParGen(App.Files.Par_Gen).Values.TLS_Server_Key, stranger);

    // A password that changes what the key is, or TLS turned on, asks as well; TLS off does not.
    for (const bool tls_before : {false, true}) {
        Par.TLS_Server_Enable = tls_before;
        ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
        Open();
        if (!tls_before)
            Click("CB_TLS_Server_Enable");
        else
            QTest::keyClicks(E("E_TLS_Server_Key_Pass"), "x");
        Messages = {};
        Messages.Answers = {false};
        Click("Btn_OK");
        EXPECT_EQ(Messages.Default_No_Questions.size(), 1) << tls_before;
        EXPECT_TRUE(Form->isVisible());
        Form->hide();
    }
    Par.TLS_Server_Enable = true;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    Click("CB_TLS_Server_Enable");
    Paste_Into("E_TLS_Server_Key", stranger);
    Messages = {};
    Click("Btn_OK");
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_FALSE(Form->isVisible());
}

// The "only known certificates" box has its line as the fields have theirs: what the
// known certificates saved in Step 4 give while the box is ticked, nothing otherwise.
TEST_F(Par_Gen_Form_Tls, the_known_certificates_box_shows_its_finding_under_it)
{
    Par.TLS_Server_Enable_Known_Cert = true;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    QLabel* known = Info("L_TLS_Server_Known_Cert_Info");
    QWidget* box = W<QWidget>("CB_TLS_Server_En_Known_Cert");
    EXPECT_TRUE(known->isVisible());
    EXPECT_EQ(known->y(), box->geometry().bottom() + 1);
    EXPECT_GT(W<QWidget>("Btn_TLS_Server_Details")->y(), known->geometry().bottom());
    EXPECT_TRUE(Warned(known));
    EXPECT_EQ(known->toolTip(),
              "Only known certificates are accepted, but no enabled known certificate can be read");
    Form->hide();

    const QString client = Tls_Material::Certificate_Pem({.Subject = QStringLiteral("scada"), .Key = Key});
    const QString expired = Tls_Material::Certificate_Pem(
        {.Subject = QStringLiteral("old"), .Key = Key, .Not_After = Day(2024, 1, 1)});
    ASSERT_EQ(Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, {{true, client, {}}}), QString());
    Open();
    EXPECT_FALSE(Warned(known));
    EXPECT_EQ(known->text(), "Known certificates accepted: 1");
    Form->hide();

    ASSERT_EQ(Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, {{true, client, {}}, {true, expired, {}}}),
              QString());
    Open();
    EXPECT_TRUE(Warned(known));
    EXPECT_TRUE(known->toolTip().startsWith(QStringLiteral("Expired on 2024-01-01")))
        << known->toolTip().toStdString();
    // Unticked, the list does not matter: the line is empty.
    Click("CB_TLS_Server_En_Known_Cert");
    ASSERT_TRUE(Form->TLS_Inspector.Wait());
    EXPECT_TRUE(known->text().isEmpty());
    EXPECT_FALSE(Warned(known));
    Click("CB_TLS_Server_En_Known_Cert");
    ASSERT_TRUE(Form->TLS_Inspector.Wait());
    EXPECT_TRUE(Warned(known));

    // A file that cannot be read is said so there.
    Form->hide();
    Write_File_Bytes(App.Files.TLS_Known_Cert, "<TLS_Server_");
    Open();
    EXPECT_TRUE(Warned(known));
    EXPECT_TRUE(known->toolTip().contains(QStringLiteral("TLS_Known_Cert.xml")))
        << known->toolTip().toStdString();
}

// The lines follow the file at every opening, though loading the fields does not renew
// them field by field; typing afterwards still does.
TEST_F(Par_Gen_Form_Tls, each_opening_shows_the_lines_of_the_file_it_loaded)
{
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    QLabel* key = Info("L_TLS_Server_Key_Info");
    EXPECT_EQ(key->text(), "EC P-256 private key");
    Form->hide();

    Par.TLS_Server_Key.clear();
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    EXPECT_EQ(key->toolTip(), "TLS is enabled but the key is empty");
    EXPECT_TRUE(Warned(key));
    EXPECT_FALSE(Form->Is_Change);

    Paste_Into("E_TLS_Server_Key", Tls_Material::Key_Pem(Key));
    EXPECT_EQ(key->text(), "EC P-256 private key");
    EXPECT_FALSE(Warned(key));
}

// Another language redraws the lines at once from what was read, without reading the
// texts again.
TEST_F(Par_Gen_Form_Tls, another_language_redraws_the_lines_at_once)
{
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    QLabel* root = Info("L_TLS_Server_Root_Cert_Info");
    ASSERT_EQ(root->text(), "Expires on 2025-06-21, in 20 days");
    App.Lang.Set(Txt::ParGen_TLS_Expires_Soon, QStringLiteral("Scade il %1, tra %2 giorni"));
    Form->Set_Lang();
    EXPECT_FALSE(Form->TLS_Inspector.Pending());
    EXPECT_EQ(root->text(), "Scade il 2025-06-21, tra 20 giorni");
    EXPECT_TRUE(Warned(root));
}

TEST_F(Par_Gen_Form_Tls, the_password_opens_the_key_as_it_is_typed_and_details_show_everything)
{
    Par.TLS_Server_Key = Tls_Material::Key_Pem(Key, "Bay-1 key pass");
    Par.TLS_Server_Enable_Known_Cert = true;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    const QString client = Tls_Material::Certificate_Pem({.Subject = QStringLiteral("scada"), .Key = Key});
    ASSERT_EQ(Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, {{true, client, {}}, {true, client, {}}}),
              QString());
    Open();
    QLabel* key = Info("L_TLS_Server_Key_Info");
    EXPECT_EQ(key->toolTip(), "The key is encrypted and the key password does not open it");
    QTest::keyClicks(E("E_TLS_Server_Key_Pass"), "Bay-1 key pass");
    ASSERT_TRUE(Form->TLS_Inspector.Wait());
    EXPECT_EQ(key->text(), "EC P-256 private key");
    EXPECT_FALSE(Warned(key));

    QTest::mouseClick(W<QPushButton>("Btn_TLS_Server_Details"), Qt::LeftButton);
    ASSERT_TRUE(Form->TLS_Details_Inspector.Wait());
    auto* details = Form->findChild<QDialog*>(QStringLiteral("FTLS_Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->windowTitle(), "TLS Key and Certificates");
    const QString report = details->findChild<QPlainTextEdit*>(QStringLiteral("M_Report"))->toPlainText();
    for (const char* part :
         {"Subject: CN=bay1.example,O=Tessara Test", "Issuer: CN=Bay Root,O=Tessara Test",
          "Valid until: 2030-01-01T00:00:00Z", "Encrypted; the key password opens it",
          "Known Certificate, row 2", "The same certificate as row 1", "Expires on 2025-06-21, in 20 days"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n" << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Bay-1 key pass")));
    for (const QString& line :
         Tls_Material::Pem_Body_Lines(Par.TLS_Server_Key) + Tls_Material::Pem_Body_Lines(client))
        ASSERT_FALSE(report.contains(line));
    QTest::mouseClick(details->findChild<QPushButton*>(QStringLiteral("Btn_Close")), Qt::LeftButton);
    EXPECT_FALSE(details->isVisible());
    EXPECT_TRUE(Form->isVisible());
}

namespace {

// Holds the details inspection on its thread until opened; opened for good at the end
// of the test, also one that fails half-way, so that no inspection waits for ever. The
// inspection shares the semaphores, so they outlive a gate it still stands in.
class TGate {
public:
    explicit TGate(TTLS_Inspector& inspector)
    {
        inspector.Before_Inspection = [state = State] {
            state->Reached.release();
            state->Door.acquire();
        };
    }
    ~TGate() { State->Door.release(1000); }
    TGate(const TGate&) = delete;
    TGate& operator=(const TGate&) = delete;
    // Processes the window's events until the inspection stands at the gate, and then
    // what an inspection before it posted.
    bool Wait_Reached()
    {
        if (!QTest::qWaitFor([this] { return State->Reached.tryAcquire(); }, 5000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }
    void Open() { State->Door.release(); }

private:
    struct TState {
        QSemaphore Reached;
        QSemaphore Door;
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();
};

} // namespace

// Details inspects on a thread of its own: while it works the form answers (its events
// go on, a timer fires, a field takes keystrokes) and the button says so; the report
// opens when it is done.
TEST_F(Par_Gen_Form_Tls, details_work_while_the_form_answers_and_the_report_follows)
{
    Par.TLS_Server_Key = Tls_Material::Key_Pem(Key, "Bay-1 key pass");
    Par.TLS_Server_Key_Password = QStringLiteral("Bay-1 key pass");
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    TGate gate(Form->TLS_Details_Inspector);
    auto* button = W<QPushButton>("Btn_TLS_Server_Details");
    ASSERT_EQ(Plain_Caption(button->text()), "Details…");

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(gate.Wait_Reached());
    EXPECT_TRUE(Form->TLS_Details_Inspector.Pending());
    EXPECT_EQ(Plain_Caption(button->text()), "Inspecting…");
    EXPECT_EQ(button->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(button->toolTip(), App.Lang[Txt::ParGen_TLS_Details_Busy_Hint]);
    EXPECT_EQ(Form->findChild<QDialog*>(QStringLiteral("FTLS_Details")), nullptr);

    bool fired = false;
    QTimer::singleShot(20, Form.get(), [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 2000));
    QLineEdit* name = E("E_EthConn_Device_Name");
    name->setFocus();
    name->clear();
    QTest::keyClicks(name, "Bay 7");
    EXPECT_EQ(name->text(), "Bay 7");
    EXPECT_TRUE(Form->TLS_Details_Inspector.Pending());
    EXPECT_EQ(Form->findChild<QDialog*>(QStringLiteral("FTLS_Details")), nullptr);

    gate.Open();
    ASSERT_TRUE(Form->TLS_Details_Inspector.Wait());
    auto* details = Form->findChild<QDialog*>(QStringLiteral("FTLS_Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    const QString report = details->findChild<QPlainTextEdit*>(QStringLiteral("M_Report"))->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("Encrypted; the key password opens it")))
        << report.toStdString();
    EXPECT_EQ(Plain_Caption(button->text()), "Details…");
    EXPECT_NE(button->cursor().shape(), Qt::BusyCursor);
    details->close();
}

// What Details shows belongs to the texts of the form: an edit while it works asks
// again, and closing the form drops the report on its way.
TEST_F(Par_Gen_Form_Tls, details_show_no_report_of_older_texts_or_of_a_closed_form)
{
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    auto* button = W<QPushButton>("Btn_TLS_Server_Details");
    {
        TGate gate(Form->TLS_Details_Inspector);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(gate.Wait_Reached());
        // Another key pasted while the first report is made, then a second click.
        const QString stranger = Tls_Material::Key_Pem(Tls_Material::Ec_Key());
        QWidget* field = W<QWidget>("E_TLS_Server_Key");
        field->setFocus();
        QApplication::clipboard()->setText(stranger);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(button, Qt::LeftButton);
        // The first report, of the key before, is done and dropped.
        gate.Open();
        ASSERT_TRUE(gate.Wait_Reached());
        EXPECT_EQ(Form->findChild<QDialog*>(QStringLiteral("FTLS_Details")), nullptr);
        EXPECT_EQ(Plain_Caption(button->text()), "Inspecting…");
        gate.Open();
        ASSERT_TRUE(Form->TLS_Details_Inspector.Wait());
    }
    auto* details = Form->findChild<QDialog*>(QStringLiteral("FTLS_Details"));
    ASSERT_NE(details, nullptr);
    const auto report = [&] {
        return details->findChild<QPlainTextEdit*>(QStringLiteral("M_Report"))->toPlainText();
    };
    EXPECT_TRUE(report().contains(QStringLiteral("The key does not belong to the server certificate")))
        << report().toStdString();
    details->close();

    // Closed while it works: nothing opens afterwards, and the button is itself again.
    {
        TGate gate(Form->TLS_Details_Inspector);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(gate.Wait_Reached());
        Form->hide();
        EXPECT_FALSE(Form->TLS_Details_Inspector.Pending());
        EXPECT_EQ(Plain_Caption(button->text()), "Details…");
        gate.Open();
        QTest::qWait(200);
    }
    EXPECT_FALSE(details->isVisible());
}

TEST_F(Par_Gen_Form_Tls, screenshots)
{
    const QString shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
    QDir().mkpath(shots);
    Par.TLS_Server_Key = Tls_Material::Key_Pem(Tls_Material::Ec_Key());
    Par.TLS_Server_Enable_Known_Cert = true;
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, Par), QString());
    Open();
    W<QScrollArea>("CPG")->verticalScrollBar()->setValue(CP("CP_TLS_Server")->y());
    QTest::qWait(50);
    EXPECT_TRUE(Form->grab().save(shots + QStringLiteral("/par_gen_tls_panel.png")));
    QTest::mouseClick(W<QPushButton>("Btn_TLS_Server_Details"), Qt::LeftButton);
    ASSERT_TRUE(Form->TLS_Details_Inspector.Wait());
    auto* details = Form->findChild<QDialog*>(QStringLiteral("FTLS_Details"));
    ASSERT_NE(details, nullptr);
    QTest::qWait(50);
    EXPECT_TRUE(details->grab().save(shots + QStringLiteral("/par_gen_tls_details.png")));
    details->close();

    // A key raised to 2^28 rounds, and Details at work on it.
    Paste_Into("E_TLS_Server_Key",
               Tls_Material::With_Iterations(Tls_Material::Key_Pem(Key, "pw"), "268435456"));
    {
        TGate gate(Form->TLS_Details_Inspector);
        QTest::mouseClick(W<QPushButton>("Btn_TLS_Server_Details"), Qt::LeftButton);
        ASSERT_TRUE(gate.Wait_Reached());
        QTest::qWait(50);
        EXPECT_TRUE(Form->grab().save(shots + QStringLiteral("/par_gen_tls_kdf_cost_busy.png")));
        gate.Open();
        ASSERT_TRUE(Form->TLS_Details_Inspector.Wait());
    }
    QTest::qWait(50);
    EXPECT_TRUE(details->grab().save(shots + QStringLiteral("/par_gen_tls_kdf_cost_details.png")));
    details->close();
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
    // No readable key: saved all the same when asked.
    Messages.Answers = {true};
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

// A long seeded run of typed fields and clicked boxes, undone by Ctrl+Z from whatever
// field has the focus: the form is as loaded, OK asks nothing and writes the same bytes;
// redone by Ctrl+Shift+Z and Ctrl+Y, the form holds the edits again.
TEST_F(Par_Gen_Form, undo_all_keeps_the_loaded_file_and_redo_all_brings_the_edits_back)
{
    TPar_Gen par;
    par.NTP_Poll_Time = QStringLiteral("60");
    par.TLS_Server_Enable = true;
    par.TLS_Server_Root_Certificate = QStringLiteral("\r\nroot\r");
    ASSERT_EQ(Write_ParGen(App.Files.Par_Gen, par), QString());
    const QByteArray before = Read_File_Bytes(App.Files.Par_Gen);
    Open();
    const TPar_Gen loaded = Form->Build_Par_Gen();

    std::mt19937 random(2049u);
    int steps = 0;
    for (int i = 0; i < 80; ++i) {
        std::vector<QWidget*> fields;
        for (QWidget* w : Form->findChildren<QWidget*>()) {
            const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
                               || qobject_cast<QCheckBox*>(w);
            if (field && w->isVisible() && w->isEnabled() && w->objectName() != "CB_EthConn_En_DHCP_WiFi")
                fields.push_back(w);
        }
        ASSERT_FALSE(fields.empty());
        QWidget* w = fields[random() % fields.size()];
        const TPar_Gen was = Form->Build_Par_Gen();
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            w->setFocus();
            QTest::keyClicks(w, QString::number(i % 10));
            W<QPushButton>("Btn_OK")->setFocus(); // the typing ends with the focus
        }
        QCoreApplication::processEvents();
        steps += Form->Build_Par_Gen() != was;
    }
    ASSERT_GT(steps, 40);
    const TPar_Gen edited = Form->Build_Par_Gen();
    EXPECT_EQ(Form->Undo_Stack->count(), steps);

    QWidget* field = E("E_NTP_Poll_Time");
    field->setFocus();
    for (int k = 0; k < steps; ++k)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Build_Par_Gen(), loaded);
    EXPECT_FALSE(Form->Is_Change);
    for (int k = 0; k < steps; ++k)
        QTest::keyClick(QApplication::focusWidget(), k % 2 ? Qt::Key_Y : Qt::Key_Z,
                        k % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->Build_Par_Gen(), edited);
    EXPECT_TRUE(Form->Is_Change);
    for (int k = 0; k < steps; ++k)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);

    Messages.Shown.clear();
    Click("Btn_OK");
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'\n').toStdString();
    ASSERT_FALSE(Form->isVisible());
    EXPECT_EQ(Read_File_Bytes(App.Files.Par_Gen), before);
}
