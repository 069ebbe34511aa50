#pragma once
#include <QObject>

class FileRows;
class ListHost;
class QAbstractButton;

// The file list's editing: adding files through the open-file dialog, removing the current row
// (double-click, Delete), moving it up or down, and clearing the list.
class ListEditing final : public QObject
{
    Q_OBJECT
public:
    // The buttons this part answers.
    struct Buttons
    {
        QAbstractButton *add;       // PushButton1, "Add WebP File(s)"
        QAbstractButton *moveUp;    // PushButton3
        QAbstractButton *moveDown;  // PushButton5
        QAbstractButton *clear;     // PushButton6, "Clear List"
    };

    ListEditing(FileRows &rows, ListHost &host, const Buttons &buttons);

    void PushButton1_Click();  // Add WebP File(s)
    void PushButton3_Click();  // Move Up
    void PushButton5_Click();  // Move Down
    void PushButton6_Click();  // Clear List
    // Double-click on the list and the Delete key in it: the current row goes, unless busy.
    void ListView1_DblClick();
    void ListView1_KeyDown(int key);

protected:
    // Sees the list's double-clicks and key presses before the list does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Direction { Up, Down };
    void moveCurrentRow(Direction direction);

    FileRows &m_rows;
    ListHost &m_host;
};
