#pragma once

#include <QDialog>

// An empty window for trying things out; Help > Test opens it after a debug logon.
class TWinTestForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinTestForm(QWidget *iParent = nullptr);

    // Creates the window and shows it modally; it frees itself when closed.
    static void Execute(QWidget *iParent = nullptr);
};
