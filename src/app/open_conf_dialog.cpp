#include "app/open_conf_dialog.h"

#include "common/build_identity.h"
#include "common/value_helpers.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "session/config_store.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum TColumn { Col_Name, Col_Device_Name, Col_Address, Col_Last_Sent, Col_Since, Column_Count };

// A message about a file of the configuration, without the folder every row shares.
QString Within(const QString& message, const QString& config_dir)
{
    QString shown = message;
    return shown.replace(QDir::toNativeSeparators(config_dir) + QDir::separator(), QString());
}

} // namespace

TFOpenConf::TFOpenConf(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FOpenConf"));
    setModal(true);
    Window_Style::Apply_Background(this);

    QWidget* title = Window_Style::Make_Title_Strip(this, L_SW_Code, L_SW_Desc);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(Window_Style::Font_Family(), 9));

    ListBox1 = new QTreeWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setColumnCount(Column_Count);
    ListBox1->setRootIsDecorated(false);
    ListBox1->setUniformRowHeights(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox1->header()->setStretchLastSection(true);
    ListBox1->header()->setSectionsMovable(false);
    Label1->setBuddy(ListBox1);
    // Keyboard moves choose as clicks do; a double click opens the entry at once.
    connect(ListBox1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ListBox1Click(ListBox1->indexOfTopLevelItem(item)); });
    connect(ListBox1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        ListBox1Click(ListBox1->indexOfTopLevelItem(item));
        accept();
    });

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setMinimumSize(82, 28);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setMinimumSize(82, 28);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list takes whatever room the window gets.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(4);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(4);
    body->addWidget(Label1);
    body->addWidget(ListBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    body->addSpacing(4);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    // Wide enough for the columns beside the names.
    resize(800, 380);
    const QChar separator = Get_Decimal_Separator();
    Overview_Read = [separator](const QString& dir) { return Read_Config_Overview(dir, separator); };
    Reader = std::make_unique<TConfig_Overview_Reader>([this](std::uint64_t job, int row,
                                                              const TConfig_Overview& overview) {
        // From the reader's thread: shown on the window's own. The reader is gone
        // before this object, and posted calls die with it.
        QMetaObject::invokeMethod(
            this, [this, job, row, overview] { Overview_Came(job, row, overview); }, Qt::QueuedConnection);
    });
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Open_Conf);
}

TFOpenConf::~TFOpenConf()
{
    // Waits for the row in hand only, before anything it reports to is gone.
    Reader.reset();
}

void TFOpenConf::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Open_Title]);
    L_SW_Desc->setText(t[Txt::Open_Description]);
    Label1->setText(t[Txt::Open_List_Label]);
    Btn_OK->setText(t[Txt::Open_OK]);
    Btn_Cancel->setText(t[Txt::Open_Cancel]);
    ListBox1->setToolTip(t[Txt::Open_List_Hint]);
    Btn_OK->setToolTip(t[Txt::Open_OK_Hint]);
    Btn_Cancel->setToolTip(t[Txt::Open_Cancel_Hint]);
    Set_Column_Titles();
    for (int row = 0; row < ListBox1->topLevelItemCount(); ++row)
        Show_Row(row);
    Assign_Mnemonics(this);
}

void TFOpenConf::Set_Column_Titles()
{
    const TLang_Strings& t = App.Lang;
    ListBox1->setHeaderLabels({t[Txt::Open_Column_Name], t[Txt::Open_Column_Device_Name],
                               t[Txt::Open_Column_Address], t[Txt::Open_Column_Last_Sent],
                               t[Txt::Open_Column_Since]});
    QHeaderView* header = ListBox1->header();
    // Names, devices and addresses as wide as they are (within reason), the rest shared.
    const QFontMetrics metrics(ListBox1->font());
    header->resizeSection(Col_Device_Name,
                          qMax(170, metrics.horizontalAdvance(t[Txt::Open_Column_Device_Name]) + 24));
    header->resizeSection(Col_Address,
                          qMax(110, metrics.horizontalAdvance(t[Txt::Open_Column_Address]) + 24));
    header->resizeSection(Col_Last_Sent,
                          qMax(metrics.horizontalAdvance(QStringLiteral("2027-01-02 08:10:40")),
                               metrics.horizontalAdvance(t[Txt::Open_Column_Last_Sent]))
                              + 24);
    Size_Name_Column();
}

void TFOpenConf::Size_Name_Column()
{
    // As wide as the longest name, up to half the list, and never so wide that "Since Then"
    // loses the room its texts need: the name is what the user looks for.
    const TLang_Strings& t = App.Lang;
    const QFontMetrics metrics(ListBox1->font());
    QHeaderView* header = ListBox1->header();
    // The stretching last column keeps at least the default size.
    int since = qMax(header->sectionSizeHint(Col_Since), header->defaultSectionSize());
    for (const QString& text :
         {t[Txt::Open_Never_Sent], t[Txt::Open_Since_None], t[Txt::Open_Since_One],
          QString(t[Txt::Open_Since_Many]).replace(QStringLiteral("%1"), QStringLiteral("99"))})
        since = qMax(since, metrics.horizontalAdvance(text) + 24);
    int room = ListBox1->viewport()->width() - since;
    for (int column : {Col_Device_Name, Col_Address, Col_Last_Sent})
        room -= header->sectionSize(column);
    int longest = 0;
    for (const QString& name : SL)
        longest = qMax(longest, metrics.horizontalAdvance(name) + 24);
    const int least = qMax(140, metrics.horizontalAdvance(t[Txt::Open_Column_Name]) + 24);
    header->resizeSection(Col_Name, qMax(least, std::min({longest, ListBox1->width() / 2, room})));
}

void TFOpenConf::Load_Existing_Configuration()
{
    // The :: is needed: without it the name means this member, which takes no argument, and the
    // call would not compile.
    SL = ::Load_Existing_Configuration(App.Projects_Dir);
}

int TFOpenConf::Search_Open_Conf(const QString& name) const
{
    return ::Search_Open_Conf(SL, name);
}

void TFOpenConf::Set_Overview_Read(TConfig_Overview_Reader::TRead read)
{
    Overview_Read = std::move(read);
}

int TFOpenConf::Rows_Read() const
{
    int read = 0;
    for (const auto& overview : Overviews)
        read += overview.has_value();
    return read;
}

void TFOpenConf::showEvent(QShowEvent* event)
{
    Form_Show();
    QDialog::showEvent(event);
    // Once the toolkit has centred it over the main window: a remembered place that fits
    // wins, else it stays there.
    if (!event->spontaneous()) {
        Place_On_Show(this, App.Settings);
        Size_Name_Column(); // for the names just read, in the width the list now has
    }
}

void TFOpenConf::hideEvent(QHideEvent* event)
{
    // Nobody looks at the rows any more; the row in hand is dropped when it comes.
    Reader->Stop();
    ++Job;
    QDialog::hideEvent(event);
}

void TFOpenConf::Form_Show()
{
    Load_Existing_Configuration();
    Overviews.assign(std::size_t(SL.size()), std::nullopt);
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(SL.size());
        for (const QString& name : SL) {
            auto* item = new QTreeWidgetItem(QStringList{name});
            item->setToolTip(Col_Name, name);
            items << item;
        }
        ListBox1->addTopLevelItems(items);
        for (int row = 0; row < SL.size(); ++row)
            Show_Row(row);
    }
    const int row = Preselect_Configuration(SL, Config_Name_Of(App.Projects_Dir, App.Project_Dir));
    Name_Conf = row >= 0 ? SL[row] : QString();
    if (row >= 0) {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->setCurrentItem(ListBox1->topLevelItem(row));
        ListBox1->scrollToItem(ListBox1->topLevelItem(row));
    }
    ListBox1->setFocus();
    QStringList dirs;
    dirs.reserve(SL.size());
    for (const QString& name : SL)
        dirs << App.Projects_Dir + u'/' + name;
    Job = dirs.isEmpty() ? Job + 1 : Reader->Start(dirs, Overview_Read);
}

void TFOpenConf::Overview_Came(std::uint64_t job, int row, const TConfig_Overview& overview)
{
    // A row of a list shown before, or of a showing that has ended.
    if (job != Job || row < 0 || std::size_t(row) >= Overviews.size())
        return;
    Overviews[std::size_t(row)] = overview;
    Show_Row(row);
}

void TFOpenConf::Show_Row(int row)
{
    QTreeWidgetItem* item = ListBox1->topLevelItem(row);
    if (!item || std::size_t(row) >= Overviews.size())
        return;
    const TLang_Strings& t = App.Lang;
    const auto set = [item](int column, const QString& text) {
        item->setText(column, text);
        item->setToolTip(column, text);
    };
    if (!Overviews[std::size_t(row)]) {
        set(Col_Device_Name, t[Txt::Open_Reading]);
        for (int column : {Col_Address, Col_Last_Sent, Col_Since})
            set(column, QString());
        return;
    }
    const TConfig_Overview& o = *Overviews[std::size_t(row)];
    const QString dir = App.Projects_Dir + u'/' + SL[row];
    const QString none = QStringLiteral("–");
    using K = TLast_Sent_Comparison::TKind;
    if (!o.Read_Error.isEmpty()) {
        set(Col_Device_Name, t[Txt::Open_Cannot_Read].arg(Within(o.Read_Error, dir)));
        item->setToolTip(Col_Device_Name, t[Txt::Open_Cannot_Read].arg(o.Read_Error));
        set(Col_Address, QString());
    } else {
        set(Col_Device_Name, o.Has_Par_Gen ? o.Device_Name : none);
        set(Col_Address, o.Has_Par_Gen ? o.Address : none);
    }
    set(Col_Last_Sent, o.Last_Sent.isValid()
                           ? o.Last_Sent.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : none);
    switch (o.Sent) {
    case K::Never_Sent:
        set(Col_Since, t[Txt::Open_Never_Sent]);
        break;
    case K::Failed:
        set(Col_Since, t[Txt::Open_Cannot_Compare].arg(Within(o.Sent_Error, dir)));
        item->setToolTip(Col_Since, t[Txt::Open_Cannot_Compare].arg(o.Sent_Error));
        break;
    case K::Compared:
        if (!o.Compiled)
            set(Col_Since, none);
        else if (o.Changes == 0)
            set(Col_Since, t[Txt::Open_Since_None]);
        else if (o.Changes == 1)
            set(Col_Since, t[Txt::Open_Since_One]);
        else
            set(Col_Since,
                QString(t[Txt::Open_Since_Many]).replace(QStringLiteral("%1"), QString::number(o.Changes)));
        break;
    }
}

void TFOpenConf::ListBox1Click(int row)
{
    // Qt reports row -1 when the list has no current row; Name_Conf then keeps its value.
    if (row >= 0 && row < SL.size())
        Name_Conf = SL[row];
}
