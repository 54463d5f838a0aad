#include "update/config_warnings_dialog.h"

#include "common/terminal_text.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int Client_Width = 640;
constexpr int Client_Height = 420;
constexpr int Left = 16;

// Row heights of wrapped texts: the tree asks its delegate for a size without telling the
// column's width, so a long finding would stay one cut line.
class TWrapping_Delegate : public QStyledItemDelegate {
public:
    explicit TWrapping_Delegate(QTreeView* view)
        : QStyledItemDelegate(view)
        , View(view)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem wide = option;
        // The style wraps only within a valid rectangle, whatever its height.
        wide.rect = QRect(0, 0, View->columnWidth(index.column()), 1);
        return QStyledItemDelegate::sizeHint(wide, index);
    }

private:
    QTreeView* View;
};

} // namespace

TFConfig_Warnings::TFConfig_Warnings(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FConfig_Warnings"));
    Window_Style::Setup_Dialog(this);
    setFont(QFont(Window_Style::Font_Family(), 9));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Left, 8, Left, 10);
    column->setSpacing(6);
    L_SW_Code = Window_Style::Make_SW_Code(this);
    L_SW_Desc = Window_Style::Make_SW_Desc(this);
    column->addWidget(L_SW_Code);
    column->addWidget(L_SW_Desc);

    TV_Warnings = Window_Style::Make_Row_List(this, QStringLiteral("TV_Warnings"), 2);
    // Long findings wrap in their column instead of running out of sight.
    TV_Warnings->setWordWrap(true);
    TV_Warnings->setUniformRowHeights(false);
    TV_Warnings->setColumnWidth(0, 150);
    TV_Warnings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TV_Warnings->setTextElideMode(Qt::ElideNone);
    TV_Warnings->setItemDelegate(new TWrapping_Delegate(TV_Warnings));
    connect(TV_Warnings->header(), &QHeaderView::sectionResized, TV_Warnings,
            [this] { TV_Warnings->doItemsLayout(); });
    column->addWidget(TV_Warnings, 1);

    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setMinimumWidth(110);
    connect(Btn_Close, &QPushButton::clicked, this, &TFConfig_Warnings::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_Close);
    column->addLayout(buttons);

    resize(Client_Width, Client_Height);
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Others);
}

void TFConfig_Warnings::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Boot_Warnings_Title]);
    L_SW_Desc->setText(t[Txt::Boot_Warnings_Title]);
    TV_Warnings->setHeaderLabels({t[Txt::Boot_Warnings_File], t[Txt::Boot_Warnings_Warning]});
    Btn_Close->setText(t[Txt::Boot_Warnings_Close]);
    Fill();
    Assign_Mnemonics(this);
}

void TFConfig_Warnings::Set_Warnings(const TConfig_Warnings& warnings)
{
    Warnings = warnings;
    Fill();
}

void TFConfig_Warnings::Fill()
{
    TV_Warnings->clear();
    for (const TConfig_Warning& w : Warnings.Entries) {
        // Control and direction characters from the files are shown as their codes.
        auto* item = new QTreeWidgetItem(TV_Warnings, {w.File, Terminal_Text(w.Text)});
        item->setToolTip(1, Terminal_Text(w.Text));
        // A wrapped finding's file stands on its first line.
        for (int column : {0, 1})
            item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignTop);
        if (w.Refused) {
            QFont bold = item->font(1);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setFont(1, bold);
            item->setToolTip(0, App.Lang[Txt::Boot_Warnings_Refused_Hint]);
        }
    }
}

void TFConfig_Warnings::showEvent(QShowEvent* event)
{
    // Never larger than the screen it opens on.
    if (!event->spontaneous()) {
        if (QScreen* s = screen()) {
            // Room for the window manager's frame too, before it is known.
            const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(8, 32));
            const QSize room = s->availableGeometry().size() - frame;
            resize(qMin(Client_Width, room.width()), qMin(Client_Height, room.height()));
            move(s->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
    // The rows take their wrapped heights once the columns have their widths.
    TV_Warnings->resizeColumnToContents(0);
    QTimer::singleShot(0, TV_Warnings, [this] { TV_Warnings->doItemsLayout(); });
}
