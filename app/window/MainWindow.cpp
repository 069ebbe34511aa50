#include "app/window/MainWindow.h"

#include "app/window/ArrowButton.h"
#include "app/window/ControlTable.h"
#include "app/window/Cursors.h"
#include "app/window/FileListView.h"
#include "app/window/FileManager.h"
#include "app/window/FileRows.h"
#include "app/window/FocusRing.h"
#include "app/window/FolderScan.h"
#include "app/window/LayoutChoices.h"
#include "app/window/SettingKeys.h"
#include "app/window/LayoutPanel.h"
#include "app/window/LayoutPreview.h"
#include "app/window/ListDrag.h"
#include "app/window/ListEditing.h"
#include "app/window/PathDelegate.h"
#include "app/window/ProgressBar.h"
#include "app/window/QtDialogs.h"
#include "app/window/SampleFiles.h"
#include "app/window/SettingsStore.h"
#include "app/window/WindowLabels.h"
#include "app/window/WindowPlacement.h"
#include "app/window/WindowRules.h"
#include "app/window/WindowSkin.h"
#include "filelist/UnlistableNames.h"
#include "join/JoinJob.h"
#include "plan/Messages.h"
#include "platform/FileHelpers.h"
#include "platform/Launcher.h"
#include "platform/UserFolders.h"
#include "report/BuildConfig.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Failure.h"
#include "report/Trap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QSlider>
#include <QToolTip>
#include <QTimer>
#include <QStyle>
#include <QSvgRenderer>
#include <QTreeWidget>


using WindowRules::Twips;

namespace {

const QString ListToolTip = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window "
    "to reveal full names.");

QFont ArialBold(double points)
{
    QFont font;
    // Liberation Sans has Arial's metrics, so the captions fit where Arial's would.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The layout panel's column right of the design's controls, in pixels.
constexpr int PanelWidth = 372;
constexpr int PanelMargin = 8;

}  // namespace

WindowSetup WindowSetup::ForProgram()
{
    WindowSetup setup;
    setup.programFolder = WindowRules::ProgramFolder();
    setup.settingsPath = SettingsStore::DefaultPath();
    setup.homePage = QString::fromUtf8(BuildConfig::HomePage);
    setup.random = [] { return QRandomGenerator::global()->generateDouble(); };
    setup.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The shell's "open" verb with the owner's folder "/" and a normal window, as for a document.
    setup.openFolder = [](const QString &folder) { return Launcher::Open(folder, {}, QStringLiteral("/"), 5).code; };
    setup.showItems = [](const QStringList &files, std::function<void(bool)> done) {
        FileManager::Send(FileManager::ShowItems(files), std::move(done));
    };
    return setup;
}

QIcon MainWindow::ProgramIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/window/tessaline.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

MainWindow::MainWindow(Dialogs *dialogs, WindowSetup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs), m_setup(std::move(setup))
{
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    Name(*this, Control::Form1);
    buildControls();
    connectSettings();
    m_rows = std::make_unique<FileRows>(*ListView1);
    ListHost &host = *this;
    m_listEditing = std::make_unique<ListEditing>(
        *m_rows, host, ListEditing::Buttons{PushButton1, PushButton3, PushButton5, PushButton6});
    m_sampleFiles = std::make_unique<SampleFiles>(*m_rows, host, *PushButton7, m_setup.programFolder, m_setup.openFolder);
    // Installed after the editing's: the drag sees the list's events first.
    m_listDrag = std::make_unique<ListDrag>(*m_rows, host, m_setup.programFolder);
    m_folderScan = std::make_unique<FolderScan>(*m_rows, host, *PushButton4);
    connectPreview();
    Form_Load();
    schedulePreview();
}

// A running job ends first, while the window it reports to is whole. The parts go next (the
// members' order), so none of them watches the list while it is destroyed.
MainWindow::~MainWindow()
{
    delete m_job;
    // The list empties as its widgets go, after this window is no longer whole: its changes
    // must not reach the preview's handlers here.
    disconnect(ListView1->model(), nullptr, this, nullptr);
    disconnect(ListView1, nullptr, this, nullptr);
}

void MainWindow::buildControls()
{
    // The client area; the window manager adds its frame around it.
    m_controls = new QWidget(this);
    // The design's controls keep their places; the layout panel and its preview widen the
    // window to the right.
    m_controls->setFixedSize(Twips(8040) + PanelWidth + PanelMargin, Twips(9105));
    m_controls->setAutoFillBackground(true);
    setFixedSize(m_controls->size());
    setFont(ArialBold(9));
    setAutoFillBackground(true);

    // The controls in the table's order, which is their tab order; the layout panel makes its
    // own fields, and the placement the scroll area.
    const QFont buttonFont = ArialBold(11.25);
    m_widgets = QList<QWidget *>(ControlTable().size(), nullptr);
    m_widgets[int(Control::Form1)] = this;
    for (const ControlRow &row : ControlTable()) {
        if (row.control == Control::Form1 || row.kind == ControlKind::ScrollArea
            || row.container == Control::LayoutPanel)
            continue;
        QWidget *container = row.container == Control::Form1 ? m_controls : m_widgets.at(int(row.container));
        QWidget *made = makeControl(row, container);
        Name(*made, row.control);
        if (auto *button = qobject_cast<QPushButton *>(made)) {
            button->setFont(buttonFont);
            button->setAutoDefault(false);
        }
        m_widgets[int(row.control)] = made;
    }
    PushButton1 = control<QPushButton>(Control::PushButton1);
    PushButton2 = control<QPushButton>(Control::PushButton2);
    PushButton4 = control<QPushButton>(Control::PushButton4);
    PushButton6 = control<QPushButton>(Control::PushButton6);
    PushButton7 = control<QPushButton>(Control::PushButton7);
    PushButton8 = control<QPushButton>(Control::PushButton8);
    PushButton9 = control<QPushButton>(Control::PushButton9);
    PushButton3 = control<ArrowButton>(Control::PushButton3);
    PushButton5 = control<ArrowButton>(Control::PushButton5);
    ListView1 = control<QTreeWidget>(Control::ListView1);
    Frame1 = control<QGroupBox>(Control::Frame1);
    Frame2 = control<QGroupBox>(Control::Frame2);
    Frame3 = control<QGroupBox>(Control::Frame3);
    Option1 = control<QRadioButton>(Control::Option1);
    Option2 = control<QRadioButton>(Control::Option2);
    Option6 = control<QRadioButton>(Control::Option6);
    Option7 = control<QRadioButton>(Control::Option7);
    Slider2 = control<QSlider>(Control::Slider2);
    Slider2Value = control<QLabel>(Control::Slider2Value);
    Text1 = control<QLineEdit>(Control::Text1);
    ProgressBar1 = control<ProgressBar>(Control::ProgressBar1);
    LayoutFrame = control<LayoutPanel>(Control::LayoutPanel);
    Preview = control<LayoutPreview>(Control::Preview);
    PreviewWords = control<QLabel>(Control::PreviewWords);

    ListView1->setToolTip(ListToolTip);
    ListView1->setColumnCount(1);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    // Row order is picture order: the list never sorts.
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setSortIndicatorShown(false);
    // The column keeps its width, so that the user can drag its edge to read long names.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setItemDelegate(new PathDelegate(ListView1));

    Option1->setChecked(true);
    Option6->setChecked(true);

    Slider2->setRange(1, 100);
    Slider2->setValue(40);
    Slider2->setSingleStep(1);
    Slider2->setPageStep(5);
    Slider2->setTickPosition(QSlider::TicksBelow);
    Slider2->setTickInterval(1);
    // The percentage shows beside "Reduced-size:", and in the slider's tool tip and accessible
    // description; while the slider is dragged the tip follows the handle.
    const auto showPercentage = [this](int value) {
        const QString percentage = QStringLiteral("%1 %").arg(value);
        Slider2->setToolTip(percentage);
        Slider2->setAccessibleDescription(percentage);
        Slider2Value->setText(percentage);
    };
    showPercentage(Slider2->value());
    connect(Slider2, &QSlider::valueChanged, this, showPercentage);
    connect(Slider2, &QSlider::sliderMoved, this, [this](int value) {
        QToolTip::showText(QCursor::pos(), QStringLiteral("%1 %").arg(value), Slider2);
    });

    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setText(QStringLiteral("Progress Bar"));

    PreviewWords->setWordWrap(true);
    PreviewWords->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PreviewWords->setTextInteractionFlags(Qt::TextSelectableByMouse);
    placeControls();
    QList<QRadioButton *> options;
    for (QWidget *option : controlsOf({ControlKind::Option}))
        options << static_cast<QRadioButton *>(option);
    WindowSkin::ApplyPlain(*this, options);
    // The controls on the white face show plainly which of them has the keyboard focus.
    auto *ring = new FocusRing(QApplication::style()->name());
    ring->setParent(this);
    for (QWidget *control : controlsOf({ControlKind::Option, ControlKind::Slider}))
        control->setStyle(ring);

    // Enter and the keypad's Enter press the focused button, as Space does.
    for (QPushButton *pushButton : pushButtons())
        pushButton->installEventFilter(this);

    connect(PushButton2, &QPushButton::clicked, this, &MainWindow::PushButton2_Click);
    m_stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &MainWindow::stopJoin, Qt::WindowShortcut);
    m_stopKey->setEnabled(false);
    connect(PushButton8, &QPushButton::clicked, this, &MainWindow::PushButton8_Click);
    connect(PushButton9, &QPushButton::clicked, this, &MainWindow::PushButton9_Click);

    m_placement = std::make_unique<WindowPlacement>(*this, *m_controls);
    m_placement->centre();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && others == Qt::NoModifier
            && !key->isAutoRepeat()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::event(QEvent *event)
{
    // Built with the controls: events that arrive before have nothing to place.
    if (m_placement)
        m_placement->follow(event->type());
    return QWidget::event(event);
}

QWidget *MainWindow::makeControl(const ControlRow &row, QWidget *container)
{
    const QString caption = QString::fromUtf8(row.caption);
    switch (row.kind) {
    case ControlKind::PushButton: return new QPushButton(caption, container);
    case ControlKind::UpArrowButton: return new ArrowButton(true, caption, container);
    case ControlKind::DownArrowButton: return new ArrowButton(false, caption, container);
    case ControlKind::List: return new FileListView(container);
    case ControlKind::Frame: return new QGroupBox(caption, container);
    case ControlKind::Option: return new QRadioButton(caption, container);
    case ControlKind::Slider: return new QSlider(Qt::Horizontal, container);
    case ControlKind::Label: return new QLabel(container);
    case ControlKind::TextBox: return new QLineEdit(container);
    case ControlKind::ProgressBar: return new ProgressBar(container);
    case ControlKind::Panel:
        return new LayoutPanel([this](const QColor &start) { return LayoutPanel::DesktopColour(this, start); },
                               container);
    case ControlKind::Preview: return new LayoutPreview(container);
    case ControlKind::Window:
    case ControlKind::ComboBox:
    case ControlKind::SpinBox:
    case ControlKind::CheckBox:
    case ControlKind::ColourButton:
    case ControlKind::ScrollArea: break;
    }
    Q_UNREACHABLE();
    return nullptr;
}

template <class T>
T *MainWindow::control(Control name) const
{
    auto *found = qobject_cast<T *>(m_widgets.at(int(name)));
    Q_ASSERT(found);
    return found;
}

QList<QWidget *> MainWindow::controlsOf(std::initializer_list<ControlKind> kinds) const
{
    QList<QWidget *> found;
    for (const ControlRow &row : ControlTable())
        if (std::find(kinds.begin(), kinds.end(), row.kind) != kinds.end() && m_widgets.at(int(row.control)))
            found << m_widgets.at(int(row.control));
    return found;
}

void MainWindow::placeControls()
{
    for (const ControlRow &row : ControlTable())
        if (!row.twips.isEmpty())
            m_widgets.at(int(row.control))
                ->setGeometry(Twips(row.twips.x()), Twips(row.twips.y()), Twips(row.twips.width()),
                              Twips(row.twips.height()));
    // Qt's radio indicator is wider than the one these sizes were made for: a caption is
    // never cut, the option grows by the pixel or two it needs.
    for (QWidget *option : controlsOf({ControlKind::Option}))
        option->resize(std::max(option->width(), option->sizeHint().width()), option->height());
    // The percentage right of "Reduced-size:", on its line, wide enough for "100 %".
    const QRect reduced = Option7->geometry();
    Slider2Value->setGeometry(reduced.right() + 1 + Twips(120), reduced.top(),
                              Slider2Value->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4,
                              reduced.height());
    Slider2Value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The panel's column: from the Help button's top to the progress bar's bottom.
    const int left = Twips(8040);
    const int top = Twips(120);
    const int bottom = Twips(8560 + 405);
    LayoutFrame->setGeometry(left, top, PanelWidth, LayoutFrame->sizeHint().height());
    // Its controls take their places now, not at the first show: tests and the pointer rules
    // read them before.
    LayoutFrame->layout()->activate();
    const int wordsHeight = PreviewWords->fontMetrics().lineSpacing() * 4;
    const int previewTop = LayoutFrame->geometry().bottom() + 1 + 6;
    Preview->setGeometry(left, previewTop, PanelWidth, bottom - wordsHeight - 4 - previewTop);
    PreviewWords->setGeometry(left, bottom - wordsHeight, PanelWidth, wordsHeight);
}

void MainWindow::connectSettings()
{
    // A change saves the keys whose text it changed, each option with the other of its pair.
    const auto save = [this] { saveChangedSettings(); };
    for (QRadioButton *option : {Option1, Option2, Option6, Option7})
        connect(option, &QRadioButton::toggled, this, save);
    connect(Slider2, &QSlider::valueChanged, this, save);
    connect(Text1, &QLineEdit::textChanged, this, save);
    connect(LayoutFrame, &LayoutPanel::changed, this, save);
}

WindowChoices MainWindow::shownChoices() const
{
    WindowChoices shown;
    shown.option1 = Option1->isChecked();
    shown.option2 = Option2->isChecked();
    shown.option6 = Option6->isChecked();
    shown.option7 = Option7->isChecked();
    shown.slider2 = Slider2->value();
    shown.text1 = Text1->text();
    shown.layout = LayoutFrame->choices();
    return shown;
}

void MainWindow::saveChangedSettings()
{
    if (!m_settings)
        return;
    const WindowChoices shown = shownChoices();
    const QList<SettingKey> &keys = SettingKeys();
    QStringList texts;
    QList<bool> changed;
    for (int i = 0; i < keys.size(); ++i) {
        texts << keys.at(i).write(shown);
        changed << (i >= m_savedTexts.size() || m_savedTexts.at(i) != texts.last());
    }
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < keys.size(); ++i) {
        bool save = changed.at(i);
        for (int j = 0; j < keys.size() && !save; ++j)
            save = changed.at(j) && keys.at(j).partner && qstrcmp(keys.at(j).partner, keys.at(i).key) == 0;
        if (save)
            values << QPair<QString, QString>{QString::fromLatin1(keys.at(i).key), texts.at(i)};
    }
    m_savedTexts = texts;
    if (!values.isEmpty())
        m_settings->save(values);
}

void MainWindow::connectPreview()
{
    const auto due = [this] { schedulePreview(); };
    QAbstractItemModel *model = ListView1->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, due);
    connect(model, &QAbstractItemModel::rowsRemoved, this, due);
    connect(model, &QAbstractItemModel::rowsMoved, this, due);
    connect(model, &QAbstractItemModel::modelReset, this, due);
    connect(model, &QAbstractItemModel::dataChanged, this, due);
    for (QRadioButton *option : {Option1, Option2, Option6, Option7})
        connect(option, &QRadioButton::toggled, this, due);
    connect(Slider2, &QSlider::valueChanged, this, due);
    connect(Text1, &QLineEdit::textChanged, this, due);
    connect(LayoutFrame, &LayoutPanel::changed, this, due);
    connect(Option2, &QRadioButton::toggled, this, [this](bool vertical) { LayoutFrame->setVertical(vertical); });
    connect(Preview, &LayoutPreview::planned, this, [this] {
        PreviewWords->setText(Preview->plan().words);
        // A long refusal may not fit the label's lines; the tool tip holds it whole.
        PreviewWords->setToolTip(Preview->plan().words);
        PreviewWords->setAccessibleName(Preview->plan().words.section(QLatin1Char('\n'), 0, 0));
        PreviewWords->setAccessibleDescription(Preview->plan().words);
    });
    // The selected row's picture shows highlighted; a picture clicked selects its row.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { Preview->setCurrentRow(currentRow()); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { Preview->setCurrentRow(currentRow()); });
    connect(Preview, &LayoutPreview::rowClicked, this, [this](int row) {
        if (row >= 0 && row < m_rows->rowCount()) {
            m_rows->makeCurrent(row);
            m_rows->scrollTo(row);
        }
    });
}

void MainWindow::schedulePreview()
{
    if (m_previewDue)
        return;
    m_previewDue = true;
    QTimer::singleShot(0, this, [this] {
        m_previewDue = false;
        Preview->setSettings(currentSettings());
    });
}

JobSettings MainWindow::currentSettings() const
{
    JobSettings settings;
    settings.rows = rows();
    settings.vertical = Option2->isChecked();
    settings.sizeMode = Option7->isChecked() ? SizeMode::Reduced : SizeMode::Full;
    settings.percentage = Slider2->value();
    settings.outputFolder = outputFolder();
    LayoutFrame->choices().applyTo(settings);
    return settings;
}

void MainWindow::Form_Load()
{
    namespace L = Label::Form_Load;
    using namespace WindowRules;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::Form_Load));
    trap.run(L::ApplySkin, [&] { WindowSkin::Apply(*this, WindowSkin::SkinPath(m_setup.programFolder)); });

    const QString handPath = m_setup.programFolder + QStringLiteral("/HAND-M.CUR");
    if (trap.test(L::FindHandCursor, [&] { return RegularFileExists(handPath); }))
        trap.run(L::LoadHandCursor, [&] { m_hand = LoadCursorFile(handPath); });

    trap.run(L::OpenHomePageByChance, [&] {
        const double fraction = m_setup.random ? m_setup.random() : 0.0;
        if (OpensHomePage(fraction, m_setup.homePage) && !(m_setup.openUrl && m_setup.openUrl(QUrl(m_setup.homePage))))
            fail(QStringLiteral("The home page \"%1\" could not be opened").arg(m_setup.homePage));
    });

    const QString product = QString::fromLatin1(ProductName);
    trap.run(L::SetCaption, [&] { setWindowTitle(product); });
    trap.run([&] { setWindowIcon(ProgramIcon()); });
    trap.run([&] { m_applicationTitle = ApplicationTitle(product); });
    trap.run(L::AddColumn, [&] { ListView1->setHeaderLabels({Caption(Control::ListView1)}); });
    trap.run(L::SizeColumn, [&] { ListView1->setColumnWidth(0, Twips(6500)); });

    m_settings = std::make_unique<SettingsStore>(m_setup.settingsPath, [this](const QString &text) { tell(text); });
    // Writing back what was just read loses nothing when it fails: say nothing of it yet.
    m_settings->setQuiet(true);
    loadSettings(trap);
    m_settings->setQuiet(false);
    applyPointer();
}

void MainWindow::loadSettings(Trap &trap)
{
    // What the controls show before the file is read is what a change is measured against.
    WindowChoices loaded = shownChoices();
    m_savedTexts.clear();
    for (const SettingKey &entry : SettingKeys())
        m_savedTexts << entry.write(loaded);
    // The keys, in their table's order: a text that cannot be read is reported at its label, the
    // control keeps what it shows, and that is written back (a pair whole), so that the next start
    // is quiet.
    const QList<SettingKey> &keys = SettingKeys();
    QList<bool> rewrite(keys.size(), false);
    for (int i = 0; i < keys.size(); ++i) {
        const SettingKey &entry = keys.at(i);
        trap.run(entry.label, [&] {
            const QString key = QString::fromLatin1(entry.key);
            const QString text = m_settings->get(key, QString::fromLatin1(entry.defaultText));
            const SettingRead read = entry.read(text, loaded);
            if (read == SettingRead::Read)
                return;
            for (int j = 0; j < keys.size(); ++j)
                if (j == i || (entry.partner && qstrcmp(entry.partner, keys.at(j).key) == 0))
                    rewrite[j] = true;
            const QString mismatch = QStringLiteral("The setting %1 in \"%2\" reads \"%3\", which is not %4")
                                         .arg(key, m_settings->path(), text, QString::fromLatin1(entry.expected));
            fail((read == SettingRead::TypeMismatch ? QStringLiteral("Type mismatch. ")
                                                    : QStringLiteral("Invalid property value. "))
                 + mismatch);
        });
    }
    Option1->setChecked(loaded.option1);
    Option2->setChecked(loaded.option2);
    Option6->setChecked(loaded.option6);
    Option7->setChecked(loaded.option7);
    Slider2->setValue(loaded.slider2);
    // An emptied box comes back as the default: an empty output folder joins nowhere.
    Text1->setText(UserFolders::OutputFolderAtStart(loaded.text1));
    LayoutFrame->setChoices(loaded.layout);
    LayoutFrame->setVertical(Option2->isChecked());
    const WindowChoices shown = shownChoices();
    m_savedTexts.clear();
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < keys.size(); ++i) {
        m_savedTexts << keys.at(i).write(shown);
        if (rewrite.at(i))
            values << QPair<QString, QString>{QString::fromLatin1(keys.at(i).key), m_savedTexts.last()};
    }
    if (!values.isEmpty())
        m_settings->save(values);
}

QList<QPushButton *> MainWindow::pushButtons() const
{
    QList<QPushButton *> buttons;
    for (QWidget *button :
         controlsOf({ControlKind::PushButton, ControlKind::UpArrowButton, ControlKind::DownArrowButton}))
        buttons << static_cast<QPushButton *>(button);
    return buttons;
}

void MainWindow::applyPointer()
{
    // The hourglass shows over this window only, never over a box the job opens; it covers
    // every control, and no control's own pointer replaces it.
    const bool busy = m_pointer == Pointer::Hourglass;
    const QCursor wait(Qt::WaitCursor);
    const QCursor arrow(Qt::ArrowCursor);
    setCursor(busy ? wait : arrow);
    for (QWidget *control : controlsOf({ControlKind::Frame, ControlKind::List, ControlKind::TextBox,
                                        ControlKind::Panel, ControlKind::Preview}))
        control->setCursor(busy ? wait : arrow);
    for (QPushButton *button : pushButtons())
        button->setCursor(busy ? wait : m_hand);
    // The panel's colour button is a push button too.
    for (QPushButton *button : LayoutFrame->findChildren<QPushButton *>())
        button->setCursor(busy ? wait : m_hand);
}

void MainWindow::setPointer(Pointer pointer)
{
    // A job sets the hourglass at every picture: the controls' cursors change only when it does.
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    applyPointer();
}

void MainWindow::setProgress(double value, const QString &text)
{
    m_progressValue = value;
    ProgressBar1->setProgress(qBound(0, qRound(value), 100), text);
}

void MainWindow::resetProgress()
{
    setProgress(0, QStringLiteral("Progress Bar"));
}

void MainWindow::stage(const QString &text)
{
    // After the last input the bar stays full and says what the job is doing now.
    ProgressBar1->setText(text);
}

void MainWindow::addStartFiles(const QStringList &files, const QList<QByteArray> &unusable)
{
    for (const QString &file : files)
        appendRow(file);
    if (unusable.isEmpty())
        return;
    UnlistableNames names;
    for (const QByteArray &path : unusable)
        names.addPath(path);
    QTimer::singleShot(0, this, [this, text = names.message()] { tell(text); });
}

void MainWindow::tell(const QString &text)
{
    m_dialogs->message(text, m_applicationTitle.isEmpty()
                                 ? WindowRules::ApplicationTitle(QString::fromLatin1(WindowRules::ProductName))
                                 : m_applicationTitle);
}

QStringList MainWindow::rows() const
{
    return m_rows->rows();
}

int MainWindow::rowCount() const
{
    return m_rows->rowCount();
}

QString MainWindow::row(int index) const
{
    return m_rows->row(index);
}

void MainWindow::appendRow(const QString &path)
{
    m_rows->appendRow(path);
}

void MainWindow::insertRow(int index, const QString &path)
{
    m_rows->insertRow(index, path);
}

void MainWindow::removeRow(int index)
{
    m_rows->removeRow(index);
}

void MainWindow::clearRows()
{
    m_rows->clearRows();
}

int MainWindow::currentRow() const
{
    return m_rows->currentRow();
}

bool MainWindow::dropPending() const
{
    return m_listDrag->dropPending();
}

bool MainWindow::dragArmed() const
{
    return m_listDrag->dragArmed();
}

bool MainWindow::busy() const
{
    return m_pointer == Pointer::Hourglass;
}

void MainWindow::showBusy(bool busy)
{
    setPointer(busy ? Pointer::Hourglass : Pointer::Default);
}

bool MainWindow::closing() const
{
    return m_closing || QCoreApplication::closingDown();
}

QString MainWindow::outputFolder() const
{
    // The box keeps what the user typed (and the settings store it so); "~/" is the home folder
    // wherever the folder is used.
    return WindowRules::HomeExpanded(Text1->text(), QDir::homePath());
}

QString MainWindow::ChooseFolder(const QString &title)
{
    // The browser opens on the output folder when there is one.
    const QString current = outputFolder();
    return m_dialogs->chooseFolder(title, IsDirectory(current) ? current : QString());
}

void MainWindow::PushButton2_Click()
{
    // While a join runs the button stops it, as Ctrl+C stops the command line's. Not the
    // hourglass: a folder scan sets that too, and is not stopped by this.
    if (m_job) {
        stopJoin();
        return;
    }
    m_stopping = false;
    const JobSettings settings = currentSettings();
    // The job goes on from the event loop; the window stays live, and a box opened meanwhile
    // does not pause it.
    showJoinControls();
    m_job = new JoinJob(*this, settings, this);
    connect(m_job, &JoinJob::finished, this, [this] {
        showJoinButton(false);
        m_job->deleteLater();
        m_job = nullptr;
    });
    showJoinButton(true);
    m_job->start();
}

void MainWindow::stopJoin()
{
    if (!m_job || !m_job->running() || m_stopping)
        return;
    m_stopping = true;
    m_job->stop();
}

void MainWindow::showJoinButton(bool joining)
{
    const QString caption = joining ? QStringLiteral("Stop &Joining") : Caption(Control::PushButton2);
    PushButton2->setText(caption);
    PushButton2->setAccessibleName(WindowRules::PlainCaption(caption));
    // Esc stops a running join too; otherwise it is the controls' own.
    m_stopKey->setEnabled(joining);
}

void MainWindow::tellOutcome(const JobOutcome &outcome, Dialogs &dialogs)
{
    // The join is over: the button starts the next one while its box shows.
    showJoinButton(false);
    const QString title = m_applicationTitle;
    if (outcome.status == JobOutcome::Status::Made && !outcome.results.isEmpty()) {
        QStringList shown;
        for (const QString &result : outcome.results)
            shown << Messages::ShownName(result);
        const int pressed = dialogs.choice(WindowRules::DoneText(outcome.message, shown), title,
                                           {QStringLiteral("Open"), QStringLiteral("Show in Folder"), QStringLiteral("OK")});
        if (pressed == 0)
            openResult(outcome.results.first());
        else if (pressed == 1)
            showInFolder(outcome.results);
        return;
    }
    if (!outcome.kept.isEmpty()) {
        if (dialogs.choice(outcome.message, title, {QStringLiteral("Show in Folder"), QStringLiteral("OK")}) == 0)
            showInFolder({outcome.kept});
        return;
    }
    dialogs.message(outcome.message, title);
}

void MainWindow::openResult(const QString &file)
{
    // As the samples folder is opened: the desktop's application for the file.
    const qint32 code = m_setup.openFolder ? m_setup.openFolder(file) : Launcher::NothingToOpenWith;
    if (code <= 32)
        tell(QStringLiteral("\"%1\" could not be opened: %2.").arg(Messages::ShownName(file), Launcher::WhyNotOpened(code)));
}

void MainWindow::showInFolder(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const QString folder = QFileInfo(files.first()).absolutePath() + QLatin1Char('/');
    const QPointer<MainWindow> window(this);
    const auto openFolder = [window, folder](bool shown) {
        if (shown || !window)
            return;
        // No file manager took the call: the folder itself, opened as the desktop opens folders.
        const qint32 code = window->m_setup.openFolder ? window->m_setup.openFolder(folder) : Launcher::NothingToOpenWith;
        if (code <= 32)
            window->tell(QStringLiteral("The folder \"%1\" could not be opened: %2.")
                             .arg(Messages::ShownName(folder), Launcher::WhyNotOpened(code)));
    };
    if (m_setup.showItems)
        m_setup.showItems(files, openFolder);
    else
        openFolder(false);
}

void MainWindow::showJoinControls()
{
    m_placement->showControl(*ProgressBar1, Twips(60));
    m_placement->showControl(*PushButton2, 0);
}

void MainWindow::PushButton8_Click()
{
    namespace L = Label::PushButton8_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton8_Click));
    trap.run(L::ShowHelp, [&] {
        m_dialogs->message(WindowRules::HelpText(QString::fromUtf8(BuildConfig::ContactPage)),
                           m_applicationTitle);
    });
}

void MainWindow::PushButton9_Click()
{
    namespace L = Label::PushButton9_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton9_Click));
    QString chosen;
    trap.run(L::AskFolder, [&] { chosen = ChooseFolder(QStringLiteral("Please select folder:")); });
    if (trap.test(L::CheckCancelled, [&] { return chosen.isEmpty(); }))
        return;
    if (trap.test(L::CheckNoTrailingSlash, [&] { return !chosen.endsWith(QLatin1Char('/')); }))
        trap.run(L::SetFolderWithSlash, [&] { Text1->setText(chosen + QLatin1Char('/')); });
    else
        trap.run(L::SetFolder, [&] { Text1->setText(chosen); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The program ends at once. A running job stops: its tool ends and what it had begun goes
    // before the event loop returns.
    if (!m_closing) {
        m_closing = true;
        QCoreApplication::quit();
        if (m_job)
            m_job->stop();
    }
}
