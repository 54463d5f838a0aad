#include "update/update_history_dialog.h"

#include "lang/text_ids.h"
#include "session/app_state.h"
#include "update/updater_params.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int Client_Width = 720;
constexpr int Client_Height = 420;
constexpr int Left = 16;
constexpr int Columns = 6;

// The recorded time in the local time of this machine; a time that does not read stays
// as recorded.
QString Local_Time(const QString& recorded)
{
    const QDateTime time = QDateTime::fromString(recorded, Qt::ISODate);
    if (!time.isValid())
        return recorded;
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int Option_Text(int option)
{
    switch (option) {
    case Firmware_Only:
        return Txt::Boot_Firmware;
    case Configuration_Only:
        return Txt::Boot_Configuration;
    default:
        return Txt::Boot_Firmware_And_Configuration;
    }
}

} // namespace

TFUpdate_History::TFUpdate_History(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FUpdate_History"));
    Window_Style::Setup_Dialog(this);
    setFont(QFont(Window_Style::Font_Family(), 9));
    setFixedSize(Client_Width, Client_Height);

    L_SW_Code = Window_Style::Make_SW_Code(this);
    L_SW_Desc = Window_Style::Make_SW_Desc(this);
    Window_Style::Place_Title(L_SW_Code, L_SW_Desc, Client_Width);

    TV_History = Window_Style::Make_Row_List(this, QStringLiteral("TV_History"), Columns);
    TV_History->setGeometry(Left, 72, Client_Width - 2 * Left, Client_Height - 72 - 48);

    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setGeometry(Client_Width - Left - 110, Client_Height - 38, 110, 28);
    connect(Btn_Close, &QPushButton::clicked, this, &TFUpdate_History::accept);

    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Others);
}

void TFUpdate_History::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    // The title, then the column heads; heads a language file leaves out stay empty.
    QStringList heads = t[Txt::Boot_History_Heads].split(u';');
    const QString title = heads.isEmpty() ? QString() : heads.takeFirst().trimmed();
    for (QString& h : heads)
        h = h.trimmed();
    while (heads.size() < Columns)
        heads << QString();
    heads = heads.mid(0, Columns);
    setWindowTitle(title);
    L_SW_Desc->setText(title);
    TV_History->setHeaderLabels(heads);
    // Each column as wide as its widest possible value or its head, whatever the list holds.
    const QFontMetrics values(TV_History->font());
    const QFontMetrics head_font(TV_History->header()->font());
    const QStringList widest[Columns - 1] = {
        {QStringLiteral("0000-00-00 00:00:00")},
        {QStringLiteral("000.000.000.000")},
        {t[Txt::Boot_Firmware_And_Configuration], t[Txt::Boot_Firmware], t[Txt::Boot_Configuration]},
        {QString::fromLatin1(Update_Result::Not_Reachable), QString::fromLatin1(Update_Result::Not_Started)},
        {QStringLiteral("000")},
    };
    for (int c = 0; c < Columns - 1; ++c) {
        int width = head_font.horizontalAdvance(heads[c]);
        for (const QString& v : widest[c])
            width = qMax(width, values.horizontalAdvance(v));
        TV_History->setColumnWidth(c, width + 14);
    }
    Btn_Close->setText(t[Txt::Boot_Changes_Close]);
    Fill();
    Assign_Mnemonics(this);
}

void TFUpdate_History::Read_Records()
{
    THistory_Read history;
    if (App.Is_Config_Open())
        history = Read_Update_History(App.Project_Dir);
    else
        history.Missing = true;
    Set_History(history);
}

void TFUpdate_History::Set_History(const THistory_Read& history)
{
    History = history;
    Fill();
}

void TFUpdate_History::Fill()
{
    const TLang_Strings& t = App.Lang;
    TV_History->clear();
    // What keeps the file or a line from being read spans the row, in the error colour.
    const auto problem = [this](const QString& text) {
        auto* item = new QTreeWidgetItem(TV_History, {text});
        item->setFirstColumnSpanned(true);
        item->setForeground(0, QColor(0xb0, 0x00, 0x00));
        item->setToolTip(0, text);
    };
    if (!History.Error.isEmpty()) {
        problem(History.Error);
        return;
    }
    for (auto line = History.Lines.rbegin(); line != History.Lines.rend(); ++line) {
        if (!line->Record) {
            problem(QStringLiteral("#%1: %2").arg(line->Line).arg(line->Problem));
            continue;
        }
        const TUpdate_Record& r = *line->Record;
        auto* item = new QTreeWidgetItem(TV_History, {Local_Time(r.Time), r.Address, t[Option_Text(r.Option)],
                                                      r.Result, r.Exit ? QString::number(*r.Exit) : QString(),
                                                      r.Changes ? QString::number(*r.Changes) : QString()});
        // Who ran it and what the run said, for the row as a whole.
        const QString tip =
            QStringLiteral("%1 (%2@%3, %4)\n%5").arg(r.Time, r.User, r.Host, r.Program, r.Message).trimmed();
        for (int c = 0; c < Columns; ++c)
            item->setToolTip(c, tip);
    }
}

void TFUpdate_History::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}
