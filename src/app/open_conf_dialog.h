#pragma once

#include "lang/language_change.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
struct TApp_State;

// Lists the configurations under PROJECTS; on OK the caller takes Name_Conf (empty when
// the list was empty).
class TFOpenConf : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFOpenConf(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Rebuilds SL from the PROJECTS folder.
    void Load_Existing_Configuration();
    int Search_Open_Conf(const QString& name) const;

    QStringList SL;
    QString Name_Conf;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Show();
    void ListBox1Click(int row);

    TApp_State& App;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
