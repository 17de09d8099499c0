#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The About box: the program's icon, name, full four-part version, copyright line and web
// address, and a Close button.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    QWidget* PanelMain = nullptr;
    QWidget* PanelLeft = nullptr;
    QLabel* ImageIcon = nullptr;
    QWidget* PanelRight = nullptr;
    QLabel* LabelAppName = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelCopyright = nullptr;
    QLabel* LabelURL = nullptr;
    QWidget* PanelBottom = nullptr;
    QPushButton* ButtonClose = nullptr;

    void FormCreate();
    void ButtonCloseClick();

private:
    void CreateLayout();
};
