// The window's layouts: the panel's captions that follow the direction, its keys in the settings,
// the preview of the plan before the join, and the join that follows it. Real widgets offscreen,
// real settings files, real pictures made with cwebp, the real job.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/LayoutChoices.h"
#include "app/window/LayoutPanel.h"
#include "app/window/LayoutPreview.h"
#include "app/window/SettingKeys.h"
#include "webp/WebpHeader.h"
#include "report/ErrorReport.h"

using namespace TestSupport;

namespace {

// Reads the box's entries in list order, so a comparison checks both the captions and their order;
// a box with no entries gives an empty list.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Pointers to the layout panel's controls as found in one window; the struct owns none of them,
// and no test uses a Panel taken before a later open().
struct Panel
{
    QComboBox *align, *background, *sameSize;
    QSpinBox *gap, *wrapAfter, *quality;
    QCheckBox *lossless, *split;
    LayoutPreview *preview;
    QLabel *words;
};

// Looks each control up by the object name NameOf gives its Control value; the initialiser list is
// positional, so its order must match the field order of Panel, or a pointer of the same type
// (align against background, say) lands in the wrong field without any compile error.
Panel panelOf(const QWidget &window)
{
    return {controlNamed<QComboBox>(window, NameOf(Control::AlignBox)),
            controlNamed<QComboBox>(window, NameOf(Control::BackgroundBox)),
            controlNamed<QComboBox>(window, NameOf(Control::SameSizeBox)),
            controlNamed<QSpinBox>(window, NameOf(Control::GapBox)),
            controlNamed<QSpinBox>(window, NameOf(Control::WrapAfterBox)),
            controlNamed<QSpinBox>(window, NameOf(Control::QualityBox)),
            controlNamed<QCheckBox>(window, NameOf(Control::LosslessBox)),
            controlNamed<QCheckBox>(window, NameOf(Control::SplitBox)),
            controlNamed<LayoutPreview>(window, NameOf(Control::Preview)),
            controlNamed<QLabel>(window, NameOf(Control::PreviewWords))};
}

// Linear search of the table by key text; a key missing from SettingKeys() stops the whole run
// with qFatal, so the function never returns without a real entry to refer to.
const SettingKey &keyNamed(const QString &key)
{
    for (const SettingKey &entry : SettingKeys())
        if (QLatin1String(entry.key) == key)
            return entry;
    qFatal("no layout key %s", qPrintable(key));
}

// Four 60 × 40 pictures of four colours, as the user's files.
QStringList fourPictures(const Sandbox &sandbox)
{
    // The same four colours are listed again in previewShowsThePlan, which checks each box's
    // centre against them by row, so the two lists must stay in the same order.
    const QList<QColor> colours = {QColor(220, 30, 30), QColor(30, 180, 30), QColor(30, 30, 220), QColor(230, 200, 20)};
    QStringList paths;
    for (int i = 0; i < colours.size(); ++i) {
        // An RGB32 picture has no alpha, so every pixel is opaque and in joins made from these
        // pictures only the gaps can be transparent.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colours.at(i));
        // Files are numbered from 1, picture-1.webp to picture-4.webp, in the same order as the
        // colours, so the row a picture is appended as holds colour i.
        paths << sandbox.path(QStringLiteral("picture-%1.webp").arg(i + 1));
        writeWebp(image, paths.last());
    }
    return paths;
}

// Polls until the preview reports it is no longer planning, giving up after 60000 ms; a timeout
// returns false so the caller's QVERIFY fails instead of hanging.
bool planSettled(const LayoutPreview *preview)
{
    return waitUntil([&] { return !preview->planning(); }, 60000);
}

// Only the text before the first newline, the result line; later lines such as the memory estimate
// are left out, so comparisons on it don't depend on them.
QString firstLine(const QLabel *words)
{
    return words->text().section(QLatin1Char('\n'), 0, 0);
}

}  // namespace

// Each private slot is a test that QTest runs in declaration order; a slot ending in _data fills
// the table of rows for the slot of the same name, which then runs once per row.
class TestLayoutPanel : public QObject
{
    Q_OBJECT
private slots:
    void captions_data();
    void captions();
    void keyTable();
    void keys_data();
    void keys();
    void badKeysAreReportedAndWrittenBack();
    void noKeysGiveTheDefaults();
    void choicesSurviveARestart();
    void aChangeSavesItsKeyOnly();
    void colourFromTheChooser();
    void previewShowsThePlan();
    void previewWords_data();
    void previewWords();
    void previewSelectsRows();
    void joinMakesWhatThePreviewSaid();
    void untouchedPanelJoinsAsBefore();
};

// One row per direction: the flag for up and down, then the three alignment captions, the caption
// the wrap box shows at zero, and the three same-size captions.
void TestLayoutPanel::captions_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QStringList>("align");
    QTest::addColumn<QString>("oneLine");
    QTest::addColumn<QStringList>("sameSize");
    QTest::newRow("left and right") << false << QStringList{"Top", "Middle", "Bottom"} << "One row"
                                    << QStringList{"Off", "Smallest: same height", "Largest: same height"};
    QTest::newRow("up and down") << true << QStringList{"Left", "Centre", "Right"} << "One column"
                                 << QStringList{"Off", "Smallest: same width", "Largest: same width"};
}

// Checks the caption functions on their own first, then the same captions as a live window shows
// them after the direction is picked through Option1 and Option2.
void TestLayoutPanel::captions()
{
    QFETCH(bool, vertical);
    QFETCH(QStringList, align);
    QFETCH(QString, oneLine);
    QFETCH(QStringList, sameSize);
    QCOMPARE(LayoutCaptions::Align(vertical), align);
    QCOMPARE(LayoutCaptions::OneLine(vertical), oneLine);
    QCOMPARE(LayoutCaptions::SameSize(vertical), sameSize);

    // The window's panel follows the direction the user picks, both ways.
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const Panel panel = panelOf(window);
    (vertical ? ui.Option2 : ui.Option1)->click();
    // For left and right, Option1 was already clicked; going to Option2 and back shows the
    // captions are rebuilt when the direction returns, not just left as they were built at start.
    if (!vertical) {
        ui.Option2->click();
        ui.Option1->click();
    }
    QCOMPARE(itemsOf(panel.align), align);
    QCOMPARE(itemsOf(panel.sameSize), sameSize);
    // A wrap value of zero shows as the caption for a single line, One row or One column, rather
    // than as the number 0.
    panel.wrapAfter->setValue(0);
    QCOMPARE(panel.wrapAfter->text(), oneLine);
    // The accessible name stays Align in both directions, while the visible entries change.
    QCOMPARE(panel.align->accessibleName(), QStringLiteral("Align"));
}

// Reads the whole settings table in its own order; the comparison pins the key names, their order,
// and the label numbers that the reports in badKeysAreReportedAndWrittenBack quote: 146 for Align,
// 148 for Gap, 156 for Quality.
void TestLayoutPanel::keyTable()
{
    QStringList keys;
    QList<int> labels;
    for (const SettingKey &entry : SettingKeys()) {
        keys << QString::fromLatin1(entry.key);
        labels << entry.label;
    }
    QCOMPARE(keys, (QStringList{"Option1", "Option2", "Option6", "Option7", "Slider2", "Text1", "Align", "Gap",
                                "Background", "WrapAfter", "SameSize", "Quality", "Lossless", "Split"}));
    QCOMPARE(labels, (QList<int>{132, 134, 136, 138, 140, 142, 146, 148, 150, 152, 154, 156, 158, 160}));
    // The defaults read as the default choices and write as themselves.
    const WindowChoices defaults;
    // Round trip per entry: its default text must read without complaint, leave the choices equal
    // to a default WindowChoices, and write back as the same text.
    for (const SettingKey &entry : SettingKeys()) {
        // A fresh WindowChoices for each entry keeps one entry's read from hiding another's.
        WindowChoices read;
        QVERIFY(entry.read(QString::fromLatin1(entry.defaultText), read) == SettingRead::Read);
        QVERIFY2(read == defaults, entry.key);
        QCOMPARE(entry.write(defaults), QString::fromLatin1(entry.defaultText));
    }
}

// Each row is a stored text for one key, whether it reads, and what write() gives after the read;
// a rejected text writes the key's default.
void TestLayoutPanel::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("written");  // the choice written back after reading
    // Rows are named key=stored, such as Gap=10001, so a failing row names its input.
    const auto row = [](const char *key, const char *stored, bool readable, const char *written) {
        QTest::addRow("%s=%s", key, stored) << QString::fromLatin1(key) << QString::fromLatin1(stored) << readable
                                            << QString::fromLatin1(written);
    };
    row("Align", "center", true, "center");
    row("Align", "end", true, "end");
    // Middle is not accepted for Align; only start, center or end are, as the error text in
    // badKeysAreReportedAndWrittenBack spells out.
    row("Align", "middle", false, "start");
    row("Gap", "10", true, "10");
    row("Gap", "10000", true, "10000");
    // The range is inclusive at 10000: 10000 reads and 10001 does not; a negative number and an
    // exponent form such as 1e3 are refused too, and each refusal writes 0.
    row("Gap", "10001", false, "0");
    row("Gap", "-1", false, "0");
    row("Gap", "1e3", false, "0");
    row("Background", "none", true, "none");
    row("Background", "#123456", true, "#123456");
    // Colours are written in upper case; an alpha of 80 is kept, while a full alpha of ff is
    // dropped, so #ff0000ff writes back as #FF0000.
    row("Background", "#ff000080", true, "#FF000080");
    row("Background", "#ff0000ff", true, "#FF0000");
    row("Background", "red", false, "default");
    // A colour name or a hash with five digits is refused and falls back to default.
    row("Background", "#12345", false, "default");
    row("WrapAfter", "2", true, "2");
    row("WrapAfter", "two", false, "0");
    row("SameSize", "largest", true, "largest");
    row("SameSize", "smallest", true, "smallest");
    row("SameSize", "biggest", false, "off");
    row("Quality", "default", true, "default");
    row("Quality", "80", true, "80");
    // Quality takes the word default or a whole number up to 100; 101 is refused.
    row("Quality", "101", false, "default");
    row("Lossless", "True", true, "True");
    // 1 reads as true and writes as True; yes is refused and writes False.
    row("Lossless", "1", true, "True");
    row("Lossless", "yes", false, "False");
    row("Split", "True", true, "True");
    row("Split", "False", true, "False");
}

// Every row starts from default choices, so the written column shows only what this one read
// changed.
void TestLayoutPanel::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, readable);
    QFETCH(QString, written);
    const SettingKey &entry = keyNamed(key);
    WindowChoices choices;
    QCOMPARE(entry.read(stored, choices) == SettingRead::Read, readable);
    QCOMPARE(entry.write(choices), written);
}

// One settings file with three bad values and one good one: each bad key gets its own report, in
// table order Align, Gap, Quality, carrying its label from keyTable.
void TestLayoutPanel::badKeysAreReportedAndWrittenBack()
{
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    // Align middle is not a listed word, Gap abc is not a number, and Quality 200 is past 100;
    // WrapAfter 3 is valid.
    QVERIFY(writeFile(fixture.settingsPath(), "[Tessaline]\nAlign=middle\nGap=abc\nWrapAfter=3\nQuality=200\n"));
    MainWindow &window = fixture.open();
    const QString file = fixture.settingsPath();
    // Builds the exact report text for one key, including the settings file's full path.
    const auto report = [&](int label, const char *key, const char *text, const char *expected) {
        return reportAt(label, QStringLiteral("Invalid property value. The setting %1 in \"%2\" reads \"%3\", which is not %4")
                                   .arg(QLatin1String(key), file, QLatin1String(text), QLatin1String(expected)));
    };
    QCOMPARE(fixture.reports(), (QStringList{report(146, "Align", "middle", "start, center or end"),
                                             report(148, "Gap", "abc", "a whole number from 0 to 10000"),
                                             report(156, "Quality", "200", "default or a whole number from 0 to 100")}));
    const Panel panel = panelOf(window);
    QCOMPARE(panel.align->currentIndex(), 0);
    QCOMPARE(panel.gap->value(), 0);
    QCOMPARE(panel.wrapAfter->value(), 3);  // the good key still counts
    // -1 is the quality box's value for default; noKeysGiveTheDefaults shows the same box reading
    // Default.
    QCOMPARE(panel.quality->value(), -1);
    // The rejected values are replaced on disk by their defaults at the first start, which is why
    // the next open finds nothing to report.
    const QMap<QString, QString> onDisk = storedOnDisk(file);
    QCOMPARE(onDisk.value("Align"), QStringLiteral("start"));
    QCOMPARE(onDisk.value("Gap"), QStringLiteral("0"));
    QCOMPARE(onDisk.value("Quality"), QStringLiteral("default"));
    QCOMPARE(onDisk.value("WrapAfter"), QStringLiteral("3"));

    // The next start is quiet.
    fixture.dialogs.shown.clear();
    // With the shown dialogs cleared, any report now could only come from this second open,
    // reading the written-back file.
    fixture.open();
    QCOMPARE(fixture.reports(), QStringList());
}

// Only the two direction keys are stored, with Option2 set, so every layout control must take its
// default under the up-and-down captions, with no report.
void TestLayoutPanel::noKeysGiveTheDefaults()
{
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    QVERIFY(writeFile(fixture.settingsPath(), "[Tessaline]\nOption1=False\nOption2=True\n"));
    MainWindow &window = fixture.open();
    QCOMPARE(fixture.reports(), QStringList());
    const Panel panel = panelOf(window);
    QCOMPARE(panel.align->currentIndex(), 0);
    QCOMPARE(panel.align->currentText(), QStringLiteral("Left"));  // up and down, as stored
    QCOMPARE(panel.gap->value(), 0);
    QCOMPARE(panel.background->currentText(), QStringLiteral("Default"));
    // Zero with up and down shows One column, where left and right would show One row.
    QCOMPARE(panel.wrapAfter->text(), QStringLiteral("One column"));
    QCOMPARE(panel.sameSize->currentIndex(), 0);
    // The quality box shows Default rather than a number.
    QCOMPARE(panel.quality->text(), QStringLiteral("Default"));
    QVERIFY(!panel.lossless->isChecked());
    QVERIFY(!panel.split->isChecked());
    // Nothing of the layouts is written while nothing changed.
    QVERIFY(!storedOnDisk(fixture.settingsPath()).contains(QStringLiteral("Gap")));
}

// Every layout control is changed in the first window and read back in a second one opened by the
// same fixture, then through the settings the job would take.
void TestLayoutPanel::choicesSurviveARestart()
{
    WindowFixture fixture;
    {
        // The inner block ends the first Panel's scope before the reopen.
        MainWindow &window = fixture.open();
        const Panel panel = panelOf(window);
        // Index 1 of Align is center, index 1 of Background is none and index 2 of SameSize is
        // largest, as the stored texts below show.
        panel.align->setCurrentIndex(1);
        panel.gap->setValue(10);
        panel.background->setCurrentIndex(1);
        panel.wrapAfter->setValue(2);
        panel.sameSize->setCurrentIndex(2);
        panel.quality->setValue(80);
        panel.lossless->setChecked(true);
        panel.split->setChecked(true);
    }
    // Nothing is saved explicitly: the values are on disk right after the setters ran.
    const QMap<QString, QString> onDisk = storedOnDisk(fixture.settingsPath());
    QCOMPARE(onDisk.value("Align"), QStringLiteral("center"));
    QCOMPARE(onDisk.value("Gap"), QStringLiteral("10"));
    QCOMPARE(onDisk.value("Background"), QStringLiteral("none"));
    QCOMPARE(onDisk.value("WrapAfter"), QStringLiteral("2"));
    QCOMPARE(onDisk.value("SameSize"), QStringLiteral("largest"));
    QCOMPARE(onDisk.value("Quality"), QStringLiteral("80"));
    QCOMPARE(onDisk.value("Lossless"), QStringLiteral("True"));
    QCOMPARE(onDisk.value("Split"), QStringLiteral("True"));

    // The second open must read all eight keys without a report.
    MainWindow &again = fixture.open();
    QCOMPARE(fixture.reports(), QStringList());
    const Panel panel = panelOf(again);
    QCOMPARE(panel.align->currentIndex(), 1);
    QCOMPARE(panel.gap->value(), 10);
    QCOMPARE(panel.background->currentIndex(), 1);
    QCOMPARE(panel.wrapAfter->value(), 2);
    QCOMPARE(panel.sameSize->currentIndex(), 2);
    QCOMPARE(panel.quality->value(), 80);
    QVERIFY(panel.lossless->isChecked());
    QVERIFY(panel.split->isChecked());
    // And the job takes them.
    const JobSettings settings = again.currentSettings();
    // currentSettings maps the panel onto the job: WrapAfter becomes across, SameSize becomes fit,
    // and Quality and Lossless land in the encoder part.
    QCOMPARE(settings.align, JoinPlan::Align::Center);
    QCOMPARE(settings.gap, 10);
    QCOMPARE(settings.background.kind, JoinPlan::Background::Kind::None);
    QCOMPARE(settings.across, 2);
    QCOMPARE(settings.fit, JoinPlan::Fit::Largest);
    QCOMPARE(settings.encoder.quality, 80);
    QVERIFY(settings.encoder.lossless);
    QVERIFY(settings.split);
}

// In a fresh fixture a single change writes only its own key; the other layout keys stay absent
// from the file rather than being written with their defaults.
void TestLayoutPanel::aChangeSavesItsKeyOnly()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    panelOf(window).gap->setValue(12);
    const QMap<QString, QString> onDisk = storedOnDisk(fixture.settingsPath());
    QCOMPARE(onDisk.value("Gap"), QStringLiteral("12"));
    for (const char *other : {"Align", "Background", "WrapAfter", "SameSize", "Quality", "Lossless", "Split"})
        QVERIFY2(!onDisk.contains(QLatin1String(other)), other);
}

// The panel is built on its own with a chooser callback: the callback records the colour it is
// offered and returns answer, where an empty optional stands for a cancelled chooser.
void TestLayoutPanel::colourFromTheChooser()
{
    QList<QColor> asked;
    // Half alpha, 0x80, so the test also shows that alpha survives into the choice.
    std::optional<QColor> answer = QColor(0x11, 0x22, 0x33, 0x80);
    LayoutPanel panel([&](const QColor &start) {
        asked << start;
        return answer;
    });
    int changes = 0;
    // Counts changed() emissions to show which steps count as a change.
    connect(&panel, &LayoutPanel::changed, &panel, [&] { ++changes; });
    auto *background = controlNamed<QComboBox>(panel, NameOf(Control::BackgroundBox));
    auto *swatch = controlNamed<QPushButton>(panel, NameOf(Control::BackgroundSwatch));
    QCOMPARE(swatch->accessibleName(), QStringLiteral("Background colour"));
    // A click on the swatch asks the chooser once; the colour it gives sets the Colour kind,
    // selects entry 2 and emits changed() once.
    swatch->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(panel.choices().background.kind, JoinPlan::Background::Kind::Colour);
    QCOMPARE(ColourText(panel.choices().background.colour), QStringLiteral("#11223380"));
    QCOMPARE(background->currentIndex(), 2);
    QCOMPARE(changes, 1);
    // Cancelled: nothing changes.
    background->setCurrentIndex(1);
    // Picking none from the list is a change of its own, the second.
    QCOMPARE(changes, 2);
    // From here the chooser answers as if cancelled.
    answer.reset();
    swatch->click();
    // Even with none selected, the chooser opens on the last colour chosen, not on the current
    // background.
    QCOMPARE(asked.last(), QColor(0x11, 0x22, 0x33, 0x80));  // the last colour chosen is offered again
    // A cancel leaves the background, the selected entry and the count of changes as they were.
    QCOMPARE(panel.choices().background.kind, JoinPlan::Background::Kind::None);
    QCOMPARE(background->currentIndex(), 1);
    QCOMPARE(changes, 2);

    // "Colour" picked in the list is the last colour at once (what the box shows is what a join
    // takes); the chooser opens as the list closes on it, and a cancel brings back the choice
    // before it.
    background->setCurrentIndex(2);
    // Selecting entry 2 in code applies the remembered colour without opening the chooser: asked
    // still holds two colours until activated() below.
    QCOMPARE(panel.choices().background.kind, JoinPlan::Background::Kind::Colour);
    QCOMPARE(ColourText(panel.choices().background.colour), QStringLiteral("#11223380"));
    // activated() is what a user's pick in the list sends; it opens the chooser, and the cancel
    // returns the background to none at entry 1, the choice before Colour.
    emit background->activated(2);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(panel.choices().background.kind, JoinPlan::Background::Kind::None);
    QCOMPARE(background->currentIndex(), 1);
}

// Four 60 × 40 pictures, two to a row with a gap of 10, give 60 + 10 + 60 = 130 by 40 + 10 + 40 =
// 90, and the fourth box starts at 70, 50.
void TestLayoutPanel::previewShowsThePlan()
{
    Sandbox sandbox;
    const QStringList pictures = fourPictures(sandbox);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // The window is sized and shown so the preview has real geometry to lay boxes in and to grab.
    window.resize(window.sizeHint());
    window.show();
    const Panel panel = panelOf(window);
    for (const QString &path : pictures)
        window.appendRow(path);
    panel.wrapAfter->setValue(2);
    panel.gap->setValue(10);
    // Waits on the prefix so a plan still being worked on cannot pass; the compare then checks the
    // exact line.
    QVERIFY(waitUntil([&] { return firstLine(panel.words).startsWith(QStringLiteral("Result: 130 × 90 pixels, 4 pictures")); }, 60000));
    QCOMPARE(firstLine(panel.words), QStringLiteral("Result: 130 × 90 pixels, 4 pictures"));
    QVERIFY(panel.words->text().contains(QStringLiteral("Memory needed: about ")));
    QCOMPARE(panel.preview->plan().boxes.size(), 4);
    QCOMPARE(panel.preview->plan().boxes.at(3).place, QRect(70, 50, 60, 40));

    // The thumbnails follow, decoded from the files: each box shows its picture's colour.
    QVERIFY(waitUntil([&] { return panel.preview->thumbnailsShown() == 4 && panel.preview->thumbnailsPending() == 0; }, 60000));
    // Grabbed only after all four thumbnails are shown and none is pending, so each box holds its
    // decoded picture.
    const QImage shown = panel.preview->grab().toImage();
    const QList<QColor> colours = {QColor(220, 30, 30), QColor(30, 180, 30), QColor(30, 30, 220), QColor(230, 200, 20)};
    for (int row = 0; row < 4; ++row) {
        // boxRect is in widget coordinates; scaling by the grab's device pixel ratio finds the
        // same point in the grabbed image on high-density screens.
        const QPoint centre = panel.preview->boxRect(row).center() * shown.devicePixelRatio();
        const QColor seen = shown.pixelColor(centre);
        // Each channel must lie within 11 of the source colour.
        QVERIFY2(qAbs(seen.red() - colours.at(row).red()) < 12 && qAbs(seen.green() - colours.at(row).green()) < 12
                     && qAbs(seen.blue() - colours.at(row).blue()) < 12,
                 qPrintable(QStringLiteral("row %1 shows %2").arg(row).arg(seen.name())));
    }
    // The gap between them shows the transparent canvas: a checkerboard, not a picture.
    const QRect first = panel.preview->boxRect(0), second = panel.preview->boxRect(1);
    // The point halfway across the gap at the first box's middle height; equal red, green and blue
    // means grey, which none of the four picture colours is.
    const QColor between = shown.pixelColor(QPoint((first.right() + second.left()) / 2, first.center().y()) * shown.devicePixelRatio());
    QVERIFY2(between.red() == between.green() && between.green() == between.blue(), qPrintable(between.name()));

    // A file that is no WebP is left out, with its reason.
    const QString text = sandbox.path(QStringLiteral("notes.webp"));
    // Plain text saved under a .webp name.
    QVERIFY(writeFile(text, "not a picture"));
    window.appendRow(text);
    // The size and picture count stay as before: the left-out file takes no place in the plan,
    // only a name and a non-empty reason.
    QVERIFY(waitUntil([&] { return panel.preview->plan().leftOut.size() == 1 && !panel.preview->planning(); }, 60000));
    QCOMPARE(firstLine(panel.words), QStringLiteral("Result: 130 × 90 pixels, 4 pictures; 1 left out"));
    QCOMPARE(panel.preview->plan().leftOut.first().name, QStringLiteral("notes.webp"));
    QVERIFY(!panel.preview->plan().leftOut.first().reason.isEmpty());
}

// Each row's sizes become pictures claiming those sizes; the flags set the direction, the
// reduction, the split and lossless before the first line of the preview words is compared.
void TestLayoutPanel::previewWords_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<QString>("words");
    const QList<QSize> wide{QSize(9000, 10), QSize(9000, 10)};
    // Two pictures side by side: 60 + 30 = 90 wide, the taller 40 high.
    QTest::newRow("one row") << QList<QSize>{QSize(60, 40), QSize(30, 20)} << false << false << false << false
                             << "Result: 90 × 40 pixels, 2 pictures";
    // Stacked: the wider 60, and 40 + 20 = 60 high.
    QTest::newRow("one column") << QList<QSize>{QSize(60, 40), QSize(30, 20)} << true << false << false << false
                                << "Result: 60 × 60 pixels, 2 pictures";
    QTest::newRow("lossless") << QList<QSize>{QSize(60, 40)} << false << false << false << true
                              << "Result: 60 × 40 pixels, 1 picture, lossless";
    // 9000 + 9000 = 18000 is past WebP's limit of 16383 on a side, so without a split the words
    // warn that a PNG is kept.
    QTest::newRow("past WebP, kept") << wide << false << false << false << false
                                     << "Result: 18000 × 10 pixels, 2 pictures, too large for WebP: it would be kept as joined.png";
    QTest::newRow("past WebP, split") << wide << false << false << true << false
                                      << "Result: 18000 × 10 pixels, 2 pictures in 2 strips";
    // Five 9000 × 10 pictures are 45000 × 10; with Slider2 at 40 below, the words show 18000 × 4,
    // 40 per cent of each side, still too wide for one WebP, so PNG strips are told.
    QTest::newRow("reduced, PNG strips") << QList<QSize>(5, QSize(9000, 10)) << false << true << false << false
                                         << "Result: 18000 × 4 pixels, 5 pictures in 2 strips (PNG)";
}

// Builds the row's pictures, sets the row's choices through the window and the panel, and waits
// for the preview to finish before comparing.
void TestLayoutPanel::previewWords()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(bool, vertical);
    QFETCH(bool, reduced);
    QFETCH(bool, split);
    QFETCH(bool, lossless);
    QFETCH(QString, words);
    Sandbox sandbox;
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const Panel panel = panelOf(window);
    for (int i = 0; i < sizes.size(); ++i) {
        const QString path = sandbox.path(QStringLiteral("p%1.webp").arg(i));
        QVERIFY(writeFile(path, solidWebp(sizes.at(i).width(), sizes.at(i).height())));
        window.appendRow(path);
    }
    // Option2 gives up and down, as in captions.
    if (vertical)
        ui.Option2->click();
    if (reduced) {
        ui.Option7->click();
        ui.Slider2->setValue(40);
    }
    panel.split->setChecked(split);
    panel.lossless->setChecked(lossless);
    // First waits for any plan with words; qWait(0) lets queued events run, so a plan queued by
    // the later setters can start before planSettled waits on it too.
    QVERIFY(waitUntil([&] { return !panel.preview->planning() && !panel.words->text().isEmpty(); }, 60000));
    QTest::qWait(0);
    QVERIFY(planSettled(panel.preview));
    QCOMPARE(firstLine(panel.words), words);
}

// The selection goes both ways between the preview and the row list.
void TestLayoutPanel::previewSelectsRows()
{
    Sandbox sandbox;
    const QStringList pictures = fourPictures(sandbox);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    window.show();
    const WindowControls ui = controls(window);
    const Panel panel = panelOf(window);
    for (const QString &path : pictures)
        window.appendRow(path);
    QVERIFY(waitUntil([&] { return panel.preview->plan().boxes.size() == 4 && !panel.preview->planning(); }, 60000));
    // A picture clicked selects its row.
    QTest::mouseClick(panel.preview, Qt::LeftButton, {}, panel.preview->boxRect(2).center());
    // Clicking inside box 2 selects the third row of the window and marks it in the preview.
    QCOMPARE(window.currentRow(), 2);
    QCOMPARE(panel.preview->currentRow(), 2);
    // A row selected highlights its picture.
    ui.ListView1->setCurrentItem(ui.ListView1->topLevelItem(1));
    // Selecting the second item in ListView1 moves the preview's mark to box 1.
    QCOMPARE(panel.preview->currentRow(), 1);
}

// The same two-per-row grid with gap 10 as previewShowsThePlan, joined for real; the file must
// match the preview's 130 × 90.
void TestLayoutPanel::joinMakesWhatThePreviewSaid()
{
    Sandbox sandbox;
    const QStringList pictures = fourPictures(sandbox);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const Panel panel = panelOf(window);
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    // Text1 takes the output folder with a trailing slash.
    ui.Text1->setText(out + QLatin1Char('/'));
    for (const QString &path : pictures)
        window.appendRow(path);
    panel.wrapAfter->setValue(2);
    panel.gap->setValue(10);
    // The join is started only once the words show the expected size.
    QVERIFY(waitUntil([&] { return firstLine(panel.words).startsWith(QStringLiteral("Result: 130 × 90 pixels")); }, 60000));
    // PushButton2 starts the join; joinEnded waits for it to finish.
    ui.PushButton2->click();
    QVERIFY(joinEnded(window));
    const WebpHeader header = ReadWebpHeader(out + QStringLiteral("/joined.webp"));
    QVERIFY2(header.ok(), qPrintable(header.problem));
    QCOMPARE(QSize(header.width, header.height), QSize(130, 90));
    const QImage joined = decodeWebp(out + QStringLiteral("/joined.webp"));
    // 100, 70 lies in the fourth box, which covers x 70 to 129 and y 50 to 89, so it must be the
    // fourth colour within 2 per channel.
    const QColor yellow = joined.pixelColor(100, 70);
    QVERIFY2(qAbs(yellow.red() - 230) <= 2 && qAbs(yellow.green() - 200) <= 2 && qAbs(yellow.blue() - 20) <= 2,
             qPrintable(yellow.name()));
    // 65, 45 is in both gaps at once, x 60 to 69 and y 40 to 49, covered by no picture.
    QCOMPARE(joined.pixelColor(65, 45).alpha(), 0);  // the gap, transparent by default
}

// Pictures of 40 × 30, 57 × 41 and 74 × 52 are joined once by the command line with no layout
// options and once by a window whose panel is never touched; both joined.webp files must be equal
// byte for byte.
void TestLayoutPanel::untouchedPanelJoinsAsBefore()
{
    // Pictures of different sizes, so that a changed alignment or background would show.
    Sandbox sandbox;
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        pictures << sandbox.path(QStringLiteral("m%1.webp").arg(i));
        writeWebp(makePicture(40 + 17 * i, 30 + 11 * i, i, i == 1), pictures.last());
    }
    const QString viaCommandLine = sandbox.mkdir(QStringLiteral("cli"));
    // join --output with the folder, then the pictures, and no layout options.
    const RunResult cli = run(tessalinePath(), QStringList{QStringLiteral("join"), QStringLiteral("--output"), viaCommandLine} + pictures);
    QVERIFY2(cli.finished && cli.exitCode == 0, qPrintable(describe(cli)));

    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const QString viaWindow = sandbox.mkdir(QStringLiteral("window"));
    ui.Text1->setText(viaWindow + QLatin1Char('/'));
    for (const QString &path : pictures)
        window.appendRow(path);
    ui.PushButton2->click();
    QVERIFY(joinEnded(window));
    const QByteArray made = readFile(viaWindow + QStringLiteral("/joined.webp"));
    QVERIFY(!made.isEmpty());
    QVERIFY(made == readFile(viaCommandLine + QStringLiteral("/joined.webp")));
}

// Runs the tests with HOME pointed at a fresh temporary folder holding an empty Desktop folder,
// and exits with 1 if that folder can't be made.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral("Desktop")))
        return 1;
    // Set before any test opens a window, so every test sees this home.
    qputenv("HOME", QFile::encodeName(home.path()));
    TestLayoutPanel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_layoutpanel.moc"
