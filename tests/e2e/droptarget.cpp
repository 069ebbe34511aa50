// A window that stands in for a real drop target in the end-to-end harness's own test: a one-column
// list with a header that appends every dropped local file, a text box, an option pair, a slider
// and a button that shows a message box with what they hold. It accepts only local file URLs, as a
// file list should.
//
//   droptarget [--at X,Y]
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// One URL that is not a local file turns the whole drag away.
bool onlyLocalFiles(const QMimeData *mime)
{
    if (!mime->hasUrls())
        return false;
    for (const QUrl &url : mime->urls())
        if (!url.isLocalFile())
            return false;
    return true;
}

class DropList : public QTreeWidget
{
public:
    DropList()
    {
        setColumnCount(1);
        setHeaderLabels({QStringLiteral("Dropped file(s)")});
        // A flat list, so no expand markers are kept room for.
        setRootIsDecorated(false);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setAccessibleName(QStringLiteral("Dropped files"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (onlyLocalFiles(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // The same test as on entry, so the answer stays the same wherever the pointer moves over the
    // list.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (onlyLocalFiles(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        // Checked again at the drop, which still sends the source an ignore if the data is not all
        // local files.
        if (!onlyLocalFiles(event->mimeData())) {
            event->ignore();
            return;
        }
        // Each dropped path is added as it comes, so dropping the same file twice lists it twice.
        for (const QUrl &url : event->mimeData()->urls())
            addTopLevelItem(new QTreeWidgetItem({url.toLocalFile()}));
        // Accepting tells the source the copy took place.
        event->acceptProposedAction();
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QPoint at(0, 0);
    // --at is read only as the first argument; a part missing after the comma reads as 0.
    if (args.size() >= 3 && args.at(1) == QLatin1String("--at")) {
        const QStringList xy = args.at(2).split(QLatin1Char(','));
        at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Drop target"));
    window.setAccessibleName(QStringLiteral("Drop target"));
    auto *list = new DropList;
    auto *note = new QLineEdit;
    note->setAccessibleName(QStringLiteral("Note"));
    auto *optionA = new QRadioButton(QStringLiteral("Option A"));
    optionA->setAccessibleName(optionA->text());
    optionA->setChecked(true);
    auto *optionB = new QRadioButton(QStringLiteral("Option B"));
    optionB->setAccessibleName(optionB->text());
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setAccessibleName(QStringLiteral("Percentage"));
    slider->setRange(1, 100);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setValue(40);
    auto *show = new QPushButton(QStringLiteral("Show Note"));
    show->setAccessibleName(show->text());
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(list);
    layout->addWidget(note);
    layout->addWidget(optionA);
    layout->addWidget(optionB);
    layout->addWidget(slider);
    layout->addWidget(show);
    // The widgets are captured by reference; they stay alive while the event loop runs. With "hi"
    // typed, two files dropped, Option A checked and the slider at 40, the box reads "Note: hi",
    // "2 file(s) dropped.", "Option A, 40 %".
    QObject::connect(show, &QPushButton::clicked, &window, [&] {
        const QString text = QStringLiteral("Note: %1\n%2 file(s) dropped.\n%3, %4 %")
                                 .arg(note->text())
                                 .arg(list->topLevelItemCount())
                                 .arg(optionA->isChecked() ? optionA->text() : optionB->text())
                                 .arg(slider->value());
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Drop target"), text, QMessageBox::Ok, &window);
        // The box is modal and parented to the window.
        box.exec();
    });
    window.resize(520, 480);
    window.move(at);
    window.show();
    return app.exec();
}
