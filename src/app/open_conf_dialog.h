#pragma once

#include "lang/language_change.h"
#include "update/config_overview.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
struct TApp_State;

// Lists the configurations under PROJECTS; on OK the caller takes Name_Conf (empty when
// the list was empty). Beside each name: the device name and address, when the
// configuration was last sent and what has changed since, filled in as a reader thread
// gets them, so the names are there at once.
class TFOpenConf : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFOpenConf(TApp_State& app, QWidget* parent = nullptr);
    ~TFOpenConf() override;

    void Set_Lang() override;
    // Rebuilds SL from the PROJECTS folder.
    void Load_Existing_Configuration();
    int Search_Open_Conf(const QString& name) const;
    // How a row's overview is read (on the reader's thread); the real reading by default.
    void Set_Overview_Read(TConfig_Overview_Reader::TRead read);
    // Rows whose overview has come.
    int Rows_Read() const;

    QStringList SL;
    QString Name_Conf;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Form_Show();
    void ListBox1Click(int row);
    void Overview_Came(std::uint64_t job, int row, const TConfig_Overview& overview);
    void Show_Row(int row);
    void Set_Column_Titles();
    void Size_Name_Column();

    TApp_State& App;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* ListBox1 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    TConfig_Overview_Reader::TRead Overview_Read;
    std::unique_ptr<TConfig_Overview_Reader> Reader;
    std::uint64_t Job = 0;
    std::vector<std::optional<TConfig_Overview>> Overviews;
};
