// The settings store and the window's loading and saving of its six settings, with real
// settings files under a temporary XDG_CONFIG_HOME.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/SettingsStore.h"
#include "report/ErrorReport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// This program runs with a home of its own that has a Desktop folder (see main).
QString desktopText()
{
    // The trailing slash is part of the expected text, both in Text1 and in the settings file.
    return QDir::homePath() + QStringLiteral("/Desktop/");
}

// HOME for the life of a test, given back afterwards.
class HomeFolder
{
public:
    // The old value is read before HOME is overwritten; the destructor writes it back when the
    // test's scope ends.
    explicit HomeFolder(const QString &path) : m_old(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(path)); }
    ~HomeFolder() { qputenv("HOME", m_old); }
    // Copying is deleted so that only one object ever writes back the saved HOME.
    HomeFolder(const HomeFolder &) = delete;
    HomeFolder &operator=(const HomeFolder &) = delete;

private:
    QByteArray m_old;
};

// Another running copy of the program: a process of its own saves one key.
bool saveInOtherProcess(const QString &path, const QString &key, const QString &text)
{
    // This runs this same test program again; main sees CHILD_SETTINGS and calls savingChild
    // instead of running the tests, with a 60000 ms limit.
    const RunResult child = runWithVariables(
        QCoreApplication::applicationFilePath(), {},
        {{"CHILD_SETTINGS", QFile::encodeName(path)}, {"CHILD_KEY", key.toUtf8()}, {"CHILD_TEXT", text.toUtf8()}},
        60000);
    // The save counts only if the child finished within the limit and exited with 0, which
    // savingChild returns when save succeeded.
    return child.finished && child.exitCode == 0;
}

int savingChild()
{
    // The second argument receives the store's error texts; the child prints them to stderr, where
    // they reach no dialog.
    SettingsStore store(qEnvironmentVariable("CHILD_SETTINGS"), [](const QString &text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // The exit code carries save's result back to saveInOtherProcess.
    return store.save(qEnvironmentVariable("CHILD_KEY"), qEnvironmentVariable("CHILD_TEXT")) ? 0 : 1;
}


}  // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void defaultPath_data();
    void defaultPath();
    void asBool_data();
    void asBool();
    void asWholeNumber_data();
    void asWholeNumber();
    void firstStart();
    void outputFolderAtStart_data();
    void outputFolderAtStart();
    void choicesSurviveRestart_data();
    void choicesSurviveRestart();
    void outputFolderRoundTrip_data();
    void outputFolderRoundTrip();
    void everyKeystrokeIsInTheFile();
    void storedValues_data();
    void storedValues();
    void severalBadKeysReportInOrder();
    void fileNotOursIsKeptAside_data();
    void fileNotOursIsKeptAside();
    void failingSaveToldOnce();
    void readOnlyFileKeepsItsValues();
    void twoCopiesKeepEachOthersKeys();
};

void TestSettings::defaultPath_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");
    // An absolute XDG_CONFIG_HOME is used as the folder of Varnelle.ini.
    QTest::newRow("XDG_CONFIG_HOME") << "/tmp/conf" << "/tmp/conf/Varnelle.ini";
    QTest::newRow("unset") << "" << QDir::homePath() + QStringLiteral("/.config/Varnelle.ini");
    // A relative value is treated like an unset one, falling back to .config under the home
    // folder.
    QTest::newRow("relative: ignored") << "conf" << QDir::homePath() + QStringLiteral("/.config/Varnelle.ini");
}

void TestSettings::defaultPath()
{
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    // The fixture is built before the variable is changed, so the change is covered by what it
    // restores.
    WindowFixture fixture;  // puts XDG_CONFIG_HOME back afterwards
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    QCOMPARE(SettingsStore::DefaultPath(), expected);
}

void TestSettings::asBool_data()
{
    QTest::addColumn<QString>("text");
    // Any other value is compared with the bool converted to 0 or 1.
    QTest::addColumn<int>("value");  // -1: cannot be converted
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("TRUE") << "TRUE" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("1") << "1" << 1;
    // Any nonzero number is true, including negative and fractional ones such as -1 and 2.5.
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("0.0") << "0.0" << 0;
    QTest::newRow("2.5") << "2.5" << 1;
    QTest::newRow("blanks around") << " True " << 1;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
    // nan and inf parse as numbers elsewhere but give no value here.
    QTest::newRow("nan") << "nan" << -1;
    QTest::newRow("inf") << "inf" << -1;
    QTest::newRow("Truee") << "Truee" << -1;
}

void TestSettings::asBool()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const std::optional<bool> made = SettingAsBool(text);
    // A value must exist exactly when the row expects one.
    QCOMPARE(made.has_value(), value >= 0);
    if (made)
        QCOMPARE(int(*made), value);
}

void TestSettings::asWholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<qint64>("value");
    QTest::newRow("40") << "40" << true << qint64(40);
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    QTest::newRow("2.5: to even") << "2.5" << true << qint64(2);
    QTest::newRow("3.5: to even") << "3.5" << true << qint64(4);
    QTest::newRow("-2.5") << "-2.5" << true << qint64(-2);
    QTest::newRow("75.51") << "75.51" << true << qint64(76);
    // Exponent notation is accepted, so 1e2 gives 100.
    QTest::newRow("1e2") << "1e2" << true << qint64(100);
    QTest::newRow("blanks") << " 60 " << true << qint64(60);
    QTest::newRow("abc") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // 1e300 lies far beyond qint64's range and gives no value.
    QTest::newRow("huge") << "1e300" << false << qint64(0);
    // A trailing character after the number, as in "40%", refuses the whole text.
    QTest::newRow("40%") << "40%" << false << qint64(0);
}

void TestSettings::asWholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(qint64, value);
    const std::optional<qint64> made = SettingAsWholeNumber(text);
    QCOMPARE(made.has_value(), converts);
    if (made)
        QCOMPARE(*made, value);
}

void TestSettings::firstStart()
{
    WindowFixture fixture;
    // No settings file exists before the first open.
    QVERIFY(!QFile::exists(fixture.settingsPath()));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // The first start shows Option1 of one pair, Option6 of the other, the slider at 40 and the
    // Desktop folder under HOME.
    QVERIFY(ui.Option1->isChecked());
    QVERIFY(!ui.Option2->isChecked());
    QVERIFY(ui.Option6->isChecked());
    QVERIFY(!ui.Option7->isChecked());
    QCOMPARE(ui.Slider2->value(), 40);
    QCOMPARE(ui.Text1->text(), desktopText());
    // This guards against a doubled slash when the home path and "Desktop/" are joined.
    QVERIFY(!ui.Text1->text().endsWith(QStringLiteral("//")));
    // A first start shows no dialog.
    QCOMPARE(fixture.dialogs.shown.size(), 0);
    // The start wrote back what it showed.
    QCOMPARE(storedOnDisk(fixture.settingsPath()).value(QStringLiteral("Text1")), desktopText());
}

// The default output folder follows the folders the desktop names and the user has; a stored
// folder gives way only when it is the desktop folder that has gone (the old default).
void TestSettings::outputFolderAtStart_data()
{
    QTest::addColumn<QByteArray>("userDirs");    // user-dirs.dirs; empty: none
    QTest::addColumn<QStringList>("folders");    // made under the home folder
    QTest::addColumn<QString>("stored");         // Text1 on disk, "~" for the home; "-": no file
    QTest::addColumn<QString>("shown");          // "~" for the home

    // These name Schreibtisch as the desktop and Bilder as the pictures folder, both under $HOME.
    const QByteArray german = "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    QTest::newRow("no desktop, no pictures folder: home") << QByteArray() << QStringList{} << "-" << "~/";
    QTest::newRow("no desktop: the pictures folder") << QByteArray() << QStringList{"Pictures"} << "-"
                                                     << "~/Pictures/";
    QTest::newRow("the desktop") << QByteArray() << QStringList{"Desktop", "Pictures"} << "-" << "~/Desktop/";
    QTest::newRow("the desktop the desktop names") << german << QStringList{"Schreibtisch", "Desktop"} << "-"
                                                   << "~/Schreibtisch/";
    // When the named desktop is missing, the named pictures folder is used even though a folder
    // called Desktop exists.
    QTest::newRow("its desktop missing: its pictures folder") << german << QStringList{"Desktop", "Bilder"} << "-"
                                                              << "~/Bilder/";
    // A desktop named as the home itself shows the home with one trailing slash.
    QTest::newRow("a desktop that is the home") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QStringList{}
                                                << "-" << "~/";
    QTest::newRow("stored desktop gone: the pictures folder") << QByteArray() << QStringList{"Pictures"}
                                                              << "~/Desktop/" << "~/Pictures/";
    // Without its trailing slash the stored Desktop still counts as the old default; with no
    // pictures folder either, the home is shown.
    QTest::newRow("stored desktop gone, no slash") << QByteArray() << QStringList{} << "~/Desktop" << "~/";
    QTest::newRow("stored desktop there: kept") << QByteArray() << QStringList{"Desktop", "Pictures"}
                                                << "~/Desktop/" << "~/Desktop/";
    // Only the gone Desktop default is replaced; a chosen folder that no longer exists is shown as
    // stored.
    QTest::newRow("a chosen folder gone: kept") << QByteArray() << QStringList{"Pictures"} << "~/out/" << "~/out/";
    QTest::newRow("a folder elsewhere gone: kept") << QByteArray() << QStringList{} << "/nowhere/tessaline/"
                                                   << "/nowhere/tessaline/";
    // An empty stored Text1 is replaced like a missing one.
    QTest::newRow("an emptied box") << QByteArray() << QStringList{"Pictures"} << "" << "~/Pictures/";
}

void TestSettings::outputFolderAtStart()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QStringList, folders);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // This gives a fresh home for this row, overriding the one main set; it is destroyed last,
    // after HomeFolder has restored HOME.
    QTemporaryDir home;
    HomeFolder homeFolder(home.path());
    WindowFixture fixture;
    // The config folder must exist before user-dirs.dirs or the settings file can be written into
    // it.
    QDir().mkpath(fixture.configFolder);
    if (!userDirs.isEmpty())
        QVERIFY(writeFile(fixture.configFolder + QStringLiteral("/user-dirs.dirs"), userDirs));
    for (const QString &folder : std::as_const(folders))
        QVERIFY(QDir(home.path()).mkpath(folder));
    // Every "~" is replaced, so a path such as "~/Desktop/" becomes the temporary home plus
    // "/Desktop/".
    const auto inHome = [&](QString text) { return text.replace(QLatin1Char('~'), home.path()); };
    if (stored != QLatin1String("-"))
        QVERIFY(writeFile(fixture.settingsPath(), "[Tessaline]\nText1=" + inHome(stored).toUtf8() + '\n'));

    MainWindow &window = fixture.open();
    QCOMPARE(controls(window).Text1->text(), inHome(shown));
    QCOMPARE(fixture.dialogs.shown.size(), 0);
    // What shows is what the next start reads.
    QCOMPARE(storedOnDisk(fixture.settingsPath()).value(QStringLiteral("Text1")), inHome(shown));
}

void TestSettings::choicesSurviveRestart_data()
{
    QTest::addColumn<QString>("action");
    // An empty entry means that key is not checked on disk.
    QTest::addColumn<QStringList>("stored");  // Option1, Option2, Option6, Option7, Slider2 as on disk
    QTest::newRow("up and down") << "Option2" << QStringList{"False", "True", "", "", ""};
    QTest::newRow("back to left and right") << "Option2 Option1" << QStringList{"True", "False", "", "", ""};
    QTest::newRow("reduced size") << "Option7" << QStringList{"", "", "False", "True", ""};
    QTest::newRow("full size again") << "Option7 Option6" << QStringList{"", "", "True", "False", ""};
    QTest::newRow("slider to 75") << "75" << QStringList{"", "", "", "", "75"};
    // End moves the slider to its maximum, which is stored as 100.
    QTest::newRow("slider by the End key") << "End" << QStringList{"", "", "", "", "100"};
}

void TestSettings::choicesSurviveRestart()
{
    QFETCH(QString, action);
    QFETCH(QStringList, stored);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // A step naming a radio button clicks it, "End" presses that key on the slider, and any other
    // step is a number passed to setValue.
    for (const QString &step : action.split(QLatin1Char(' '))) {
        if (auto *option = window.findChild<QRadioButton *>(step))
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, option->height() / 2));
        else if (step == QLatin1String("End"))
            QTest::keyClick(ui.Slider2, Qt::Key_End);
        else
            ui.Slider2->setValue(step.toInt());
    }
    // The file is read while the window is still open, so each change must already have been
    // saved.
    const QMap<QString, QString> onDisk = storedOnDisk(fixture.settingsPath());
    const QStringList keys{"Option1", "Option2", "Option6", "Option7", "Slider2"};
    for (int i = 0; i < keys.size(); ++i)
        if (!stored.at(i).isEmpty())
            QCOMPARE(onDisk.value(keys.at(i)), stored.at(i));

    // The shown state is captured before opening again, because the second window must match it.
    const bool option1 = ui.Option1->isChecked(), option7 = ui.Option7->isChecked();
    const int slider = ui.Slider2->value();
    MainWindow &again = fixture.open();
    QCOMPARE(controls(again).Option1->isChecked(), option1);
    // Each pair is exclusive, so the other button of a pair must show the opposite.
    QCOMPARE(controls(again).Option2->isChecked(), !option1);
    QCOMPARE(controls(again).Option7->isChecked(), option7);
    QCOMPARE(controls(again).Option6->isChecked(), !option7);
    QCOMPARE(controls(again).Slider2->value(), slider);
    // A reload of what was saved produces no error report.
    QCOMPARE(fixture.reports(), QStringList());
}

void TestSettings::outputFolderRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "/home/ann/out/";
    QTest::newRow("no trailing slash") << "/home/ann/out";
    QTest::newRow("blanks at both ends") << "  /srv/my pictures/  ";
    // These are characters that INI syntax uses as separators, comments, keys, sections or quotes;
    // each must be stored so that it reads back the same.
    QTest::newRow("INI characters") << "/data/a,b;c#d=e[f]\"g\"/";
    QTest::newRow("backslashes") << "/data/back\\slash\\";
    // QSettings writes its own variant values with a leading "@Variant", so a plain text starting
    // with @ must not be mistaken for one.
    QTest::newRow("starts with @") << "@Variant(x)";
    QTest::newRow("not ASCII") << "/home/zoë/Bilder/日本/";
    QTest::newRow("percent") << "/data/100%/";
}

void TestSettings::outputFolderRoundTrip()
{
    QFETCH(QString, text);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // setText emits textChanged, which saves; opening again reads Text1 back from the file.
    controls(window).Text1->setText(text);
    QCOMPARE(controls(fixture.open()).Text1->text(), text);
}

void TestSettings::everyKeystrokeIsInTheFile()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // The box is cleared before the handler below is connected, so the clear itself is not
    // recorded.
    ui.Text1->clear();
    QStringList seen;
    // Connected after the window's own handler: runs when it has returned.
    connect(ui.Text1, &QLineEdit::textChanged, &window, [&](const QString &text) {
        // Each entry pairs the control's text with the file's Text1 at that moment, separated by
        // "|".
        seen << text + QLatin1Char('|') + storedOnDisk(fixture.settingsPath()).value(QStringLiteral("Text1"));
    });
    ui.Text1->setFocus();
    QTest::keyClicks(ui.Text1, QStringLiteral("/tmp"));
    QTest::keyClick(ui.Text1, Qt::Key_Backspace);
    // There are four typed characters and one Backspace, and after each the file already matches
    // the control.
    QCOMPARE(seen, (QStringList{"/|/", "/t|/t", "/tm|/tm", "/tmp|/tmp", "/tm|/tm"}));
    // None of these saves produced a message.
    QCOMPARE(fixture.messages(), QStringList());
}

void TestSettings::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("otherKey");   // a second stored value, or empty
    QTest::addColumn<QString>("otherText");
    QTest::addColumn<int>("label");          // the report's label; 0: none
    QTest::addColumn<QString>("state");      // the options checked and the slider afterwards
    QTest::newRow("Option1 1") << "Option1" << "1" << "" << "" << 0 << "Option1 Option6 40";
    QTest::newRow("Option1 -1") << "Option1" << "-1" << "" << "" << 0 << "Option1 Option6 40";
    // "yes" is not a bool, so one report is expected; Option1 keeps its default and Option2's
    // False agrees with it.
    QTest::newRow("Option1 yes") << "Option1" << "yes" << "Option2" << "False" << 132 << "Option1 Option6 40";
    // 0 for Option1 with True for Option2 checks Option2.
    QTest::newRow("Option1 0, Option2 True") << "Option1" << "0" << "Option2" << "True" << 0 << "Option2 Option6 40";
    // Qt's radio pair cannot show neither: the option set before stays.
    QTest::newRow("Option1 0 alone") << "Option1" << "0" << "" << "" << 0 << "Option1 Option6 40";
    QTest::newRow("both True: the second wins") << "Option1" << "True" << "Option2" << "True" << 0
                                                << "Option2 Option6 40";
    QTest::newRow("Option2 TRUE") << "Option2" << "TRUE" << "" << "" << 0 << "Option2 Option6 40";
    // A bad Option2 reports under its own label while Option1 stays checked.
    QTest::newRow("Option2 maybe") << "Option2" << "maybe" << "" << "" << 134 << "Option1 Option6 40";
    QTest::newRow("Option6 empty") << "Option6" << "" << "" << "" << 136 << "Option1 Option6 40";
    QTest::newRow("Option7 true") << "Option7" << "true" << "" << "" << 0 << "Option1 Option7 40";
    QTest::newRow("Option7 x") << "Option7" << "x" << "" << "" << 138 << "Option1 Option6 40";
    QTest::newRow("Slider2 75") << "Slider2" << "75" << "" << "" << 0 << "Option1 Option6 75";
    QTest::newRow("Slider2 abc") << "Slider2" << "abc" << "" << "" << 140 << "Option1 Option6 40";
    QTest::newRow("Slider2 2.5 to even") << "Slider2" << "2.5" << "" << "" << 0 << "Option1 Option6 2";
    // 99.5 rounds to even, 100, which is within 1 to 100.
    QTest::newRow("Slider2 99.5 to even") << "Slider2" << "99.5" << "" << "" << 0 << "Option1 Option6 100";
    // 100.4 rounds to 100 and is accepted.
    QTest::newRow("Slider2 100.4") << "Slider2" << "100.4" << "" << "" << 0 << "Option1 Option6 100";
    QTest::newRow("Slider2 150 refused") << "Slider2" << "150" << "" << "" << 140 << "Option1 Option6 40";
    QTest::newRow("Slider2 0 refused") << "Slider2" << "0" << "" << "" << 140 << "Option1 Option6 40";
    // 0.5 rounds to even, 0, which falls below 1 and is refused; the slider keeps 40.
    QTest::newRow("Slider2 0.5 rounds to 0") << "Slider2" << "0.5" << "" << "" << 140 << "Option1 Option6 40";
}

void TestSettings::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, otherKey);
    QFETCH(QString, otherText);
    QFETCH(int, label);
    QFETCH(QString, state);
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    // The file is built from one key=text line, plus a second pair when otherKey is given.
    QByteArray file = "[Tessaline]\n" + key.toUtf8() + '=' + text.toUtf8() + '\n';
    if (!otherKey.isEmpty())
        file += otherKey.toUtf8() + '=' + otherText.toUtf8() + '\n';
    QVERIFY(writeFile(fixture.settingsPath(), file));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);

    QStringList shown;
    // Checked options are collected in this fixed order, then the slider value is added, and the
    // list is joined with blanks to compare with state.
    for (QRadioButton *o : {ui.Option1, ui.Option2, ui.Option6, ui.Option7})
        if (o->isChecked())
            shown << o->objectName();
    shown << QString::number(ui.Slider2->value());
    QCOMPARE(shown.join(QLatin1Char(' ')), state);
    if (label == 0) {
        QCOMPARE(fixture.reports(), QStringList());
        return;
    }
    // Exactly one report is expected for the single bad value.
    QCOMPARE(fixture.reports().size(), 1);
    const QString report = fixture.reports().first();
    // The location line ends the report, or the request for a screenshot follows it.
    const QString located = QStringLiteral("in Polvane2017/04/05.Form1.Form_Load at line %1").arg(label);
    QVERIFY2(report.endsWith(located) || report.contains(located + QStringLiteral("\r\r")), qPrintable(report));
    // The description names the key, the file and what it reads.
    QVERIFY2(report.contains(key) && report.contains(fixture.settingsPath())
                 && report.contains(QLatin1Char('"') + text + QLatin1Char('"')),
             qPrintable(report));
    // The rest loaded all the same.
    QCOMPARE(ui.Text1->text(), desktopText());
}

void TestSettings::severalBadKeysReportInOrder()
{
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    QVERIFY(writeFile(fixture.settingsPath(),
                      "[Tessaline]\nOption1=yes\nOption6=maybe\nSlider2=abc\nText1=/kept/\n"));
    MainWindow &window = fixture.open();
    const QString file = fixture.settingsPath();
    // Reports come in the file's key order, Option1, Option6, Slider2, each with its own label;
    // reportAt builds the expected text.
    QCOMPARE(fixture.reports(),
             (QStringList{
                 reportAt(132, QStringLiteral("Type mismatch. The setting Option1 in \"%1\" reads \"yes\", which is "
                                              "not True, False or a number").arg(file)),
                 reportAt(136, QStringLiteral("Type mismatch. The setting Option6 in \"%1\" reads \"maybe\", which "
                                              "is not True, False or a number").arg(file)),
                 reportAt(140, QStringLiteral("Type mismatch. The setting Slider2 in \"%1\" reads \"abc\", which is "
                                              "not a whole number from 1 to 100").arg(file)),
             }));
    // The valid Text1 loads despite the three bad keys.
    QCOMPARE(controls(window).Text1->text(), QStringLiteral("/kept/"));
    // After the reports the controls' values replace the bad texts, both of a pair, so the next
    // start is quiet and shows the same.
    const QMap<QString, QString> stored = storedOnDisk(file);
    QCOMPARE(stored.value(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(stored.value(QStringLiteral("Option2")), QStringLiteral("False"));
    QCOMPARE(stored.value(QStringLiteral("Option6")), QStringLiteral("True"));
    QCOMPARE(stored.value(QStringLiteral("Option7")), QStringLiteral("False"));
    QCOMPARE(stored.value(QStringLiteral("Slider2")), QStringLiteral("40"));
    QCOMPARE(stored.value(QStringLiteral("Text1")), QStringLiteral("/kept/"));
    // The recorded dialogs are cleared so the second open's reports are counted alone.
    fixture.dialogs.shown.clear();
    MainWindow &again = fixture.open();
    QCOMPARE(fixture.reports(), QStringList());
    QVERIFY(controls(again).Option1->isChecked());
    QVERIFY(controls(again).Option6->isChecked());
    QCOMPARE(controls(again).Slider2->value(), 40);
}

void TestSettings::fileNotOursIsKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keptAside");
    // The explicit length keeps the NUL byte in the data, where a plain C string would end.
    QTest::newRow("binary") << "file" << QByteArray("[Tessaline]\nSlider2=75\n\0\x01\x02", 24) << true;
    // The lone byte 0xE9 is not valid UTF-8.
    QTest::newRow("not UTF-8") << "file" << QByteArray("[Tessaline]\nText1=/caf\xe9/\n") << true;
    QTest::newRow("a line of prose") << "file" << QByteArray("[Tessaline]\nSlider2=75\nhello world\n") << true;
    QTest::newRow("a section not closed") << "file" << QByteArray("[Tessaline\nSlider2=75\n") << true;
    QTest::newRow("a key without a name") << "file" << QByteArray("[Tessaline]\n=75\n") << true;
    QTest::newRow("a folder") << "folder" << QByteArray() << true;
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << true;
    QTest::newRow("a link to nothing") << "dangling" << QByteArray() << true;
    // Keys in another section and a ";" comment are accepted and left alone.
    QTest::newRow("another program's keys and comments")
        << "file" << QByteArray("; written by hand\n[Other]\nkey=value\n\n[Tessaline]\nSlider2=75\n") << false;
    // A "#" line is refused, so the whole file is moved aside.
    QTest::newRow("a # comment, which Qt does not read")
        << "file" << QByteArray("# written by hand\n[Tessaline]\nSlider2=75\n") << true;
    QTest::newRow("a continued line") << "file" << QByteArray("[Other]\nlong=a \\\n  b\n[Tessaline]\nSlider2=75\n")
                                      << false;
    QTest::newRow("CR LF lines") << "file" << QByteArray("[Tessaline]\r\nSlider2=75\r\n") << false;
    // An empty file is accepted as one of the store's own.
    QTest::newRow("empty") << "file" << QByteArray() << false;
    // Some editors save with one.
    QTest::newRow("a UTF-8 byte-order mark") << "file" << QByteArray("\xEF\xBB\xBF[Tessaline]\nSlider2=75\n") << false;
    QTest::newRow("a byte-order mark, CR LF lines and another program's keys")
        << "file" << QByteArray("\xEF\xBB\xBF[Other]\r\nkey=value\r\n[Tessaline]\r\nSlider2=75\r\n") << false;
    QTest::newRow("a byte-order mark, then prose") << "file" << QByteArray("\xEF\xBB\xBFhello world\n") << true;
    // A byte-order mark with nothing after it is also accepted.
    QTest::newRow("a byte-order mark alone") << "file" << QByteArray("\xEF\xBB\xBF") << false;
}

void TestSettings::fileNotOursIsKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keptAside);
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    const QString path = fixture.settingsPath();
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(path, bytes));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(fixture.configFolder + QStringLiteral("/nowhere"), path));

    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // Kept copies are named Varnelle.ini.kept-*; QDir::System is needed so FIFOs and broken
    // symlinks are listed, and AllEntries includes folders.
    const QStringList besides = QDir(fixture.configFolder).entryList({QStringLiteral("Varnelle.ini.kept-*")},
                                                                      QDir::AllEntries | QDir::System);
    if (!keptAside) {
        QCOMPARE(besides, QStringList());
        QCOMPARE(fixture.dialogs.shown.size(), 0);
        // The slider reads 75 only when the file held that key; otherwise it keeps the default 40.
        QCOMPARE(ui.Slider2->value(), bytes.contains("Slider2=75") ? 75 : 40);
        // Clicking Option7 forces a save into the accepted file, so the checks below see a file
        // this program has written.
        ui.Option7->click();
        // Every line of another program survives our saves.
        const QByteArray now = readFile(path);
        for (const QByteArray &line : {QByteArray("[Other]"), QByteArray("key=value"), QByteArray("long=")})
            if (bytes.contains(line))
                QVERIFY2(now.contains(line), now.constData());
        QCOMPARE(storedOnDisk(path).value(QStringLiteral("Option7")), QStringLiteral("True"));
        // The save counted as done: nothing was said of it.
        QCOMPARE(fixture.dialogs.shown.size(), 0);
        return;
    }
    // Exactly one entry is moved aside.
    QCOMPARE(besides.size(), 1);
    const QString kept = fixture.configFolder + QLatin1Char('/') + besides.first();
    // Moving the file aside is told once in a plain message that names the kept path, not in an
    // error report.
    QCOMPARE(fixture.messages().size(), 1);
    QCOMPARE(fixture.dialogs.shown.first().title, QStringLiteral("Tessaline"));
    QVERIFY2(fixture.messages().first().contains(QStringLiteral("It was kept as \"%1\"").arg(kept)),
             qPrintable(fixture.messages().first()));
    QCOMPARE(fixture.reports(), QStringList());
    // Kept as it was; the new file is ours, with the defaults.
    if (kind == QLatin1String("file"))
        QCOMPARE(readFile(kept), bytes);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(kept + QStringLiteral("/inside")).isDir());
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFileInfo(kept).isSymLink());
    QCOMPARE(ui.Slider2->value(), 40);
    // The new settings file is a regular file, even where a dangling link or a folder stood
    // before.
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    // The fresh file already holds the defaults, such as Text1 under the Desktop folder.
    QCOMPARE(storedOnDisk(path).value(QStringLiteral("Text1")), desktopText());
}

void TestSettings::failingSaveToldOnce()
{
    WindowFixture fixture;
    // The settings folder cannot be made: a file stands in its place.
    QVERIFY(writeFile(fixture.configFolder, "not a folder"));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // Writing back what was read loses nothing: the start says nothing.
    QCOMPARE(fixture.dialogs.shown.size(), 0);
    QCOMPARE(ui.Text1->text(), desktopText());

    // Each of these changes tries to save, and the three typed characters add three more tries,
    // yet only one message is expected.
    ui.Option2->click();
    ui.Slider2->setValue(60);
    QTest::keyClicks(ui.Text1, QStringLiteral("abc"));
    QCOMPARE(fixture.messages().size(), 1);
    QCOMPARE(fixture.dialogs.shown.first().title, QStringLiteral("Tessaline"));
    const QString told = fixture.messages().first();
    // The message quotes the settings path and includes the system's error text.
    QVERIFY2(told.contains(QLatin1Char('"') + fixture.settingsPath() + QLatin1Char('"'))
                 && told.contains(QStringLiteral("Not a directory")),
             qPrintable(told));
    // The controls keep working.
    QVERIFY(ui.Option2->isChecked());
    // Every failing save still leaves the controls showing the new values.
    QCOMPARE(ui.Slider2->value(), 60);
}

void TestSettings::readOnlyFileKeepsItsValues()
{
    WindowFixture fixture;
    QDir().mkpath(fixture.configFolder);
    // Only a read-only file system stops root from writing.
    const SmallDisk disk(fixture.configFolder, QStringLiteral("size=1m,mode=0755"));
    if (!disk.mounted())
        QSKIP("cannot mount a file system here");
    const QByteArray before = "[Tessaline]\nOption2=True\nOption1=False\nSlider2=75\nText1=/kept/\n";
    QVERIFY(writeFile(fixture.settingsPath(), before));
    // The file is written first and the folder remounted read-only afterwards, so a file with
    // known contents exists.
    const RunResult remount = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"),
                                                            fixture.configFolder}, {}, 20000);
    QVERIFY2(remount.finished && remount.exitCode == 0, qPrintable(describe(remount)));

    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    QVERIFY(ui.Option2->isChecked());
    QCOMPARE(ui.Slider2->value(), 75);
    QCOMPARE(ui.Text1->text(), QStringLiteral("/kept/"));
    // Reading needs no write, so opening shows no dialog.
    QCOMPARE(fixture.dialogs.shown.size(), 0);
    ui.Slider2->setValue(80);
    // Two failing saves produce a single message.
    ui.Slider2->setValue(81);
    QCOMPARE(fixture.messages().size(), 1);
    QVERIFY2(fixture.messages().first().contains(QStringLiteral("Read-only file system")),
             qPrintable(fixture.messages().first()));
    // The file's bytes are exactly what they were before.
    QCOMPARE(readFile(fixture.settingsPath()), before);
}

void TestSettings::twoCopiesKeepEachOthersKeys()
{
    WindowFixture fixture;
    const QString path = fixture.settingsPath();
    // The error callback fails the test if ours reports anything.
    SettingsStore ours(path, [](const QString &text) { QFAIL(qPrintable(text)); });
    QVERIFY(ours.save(QStringLiteral("Option1"), QStringLiteral("True")));
    QVERIFY(saveInOtherProcess(path, QStringLiteral("Slider2"), QStringLiteral("75")));
    // ours saves again after the child wrote Slider2, and the check below requires that key to
    // survive.
    QVERIFY(ours.save(QStringLiteral("Text1"), QStringLiteral("/ours/")));
    QMap<QString, QString> onDisk = storedOnDisk(path);
    QCOMPARE(onDisk.value(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(onDisk.value(QStringLiteral("Slider2")), QStringLiteral("75"));
    QCOMPARE(onDisk.value(QStringLiteral("Text1")), QStringLiteral("/ours/"));

    // The last writer of a key wins, whichever copy it is.
    QVERIFY(saveInOtherProcess(path, QStringLiteral("Text1"), QStringLiteral("/theirs/")));
    QCOMPARE(storedOnDisk(path).value(QStringLiteral("Text1")), QStringLiteral("/theirs/"));
    // Changing Slider2 in ours must not overwrite the child's later Text1 with an older value.
    QVERIFY(ours.save(QStringLiteral("Slider2"), QStringLiteral("10")));
    onDisk = storedOnDisk(path);
    QCOMPARE(onDisk.value(QStringLiteral("Slider2")), QStringLiteral("10"));
    QCOMPARE(onDisk.value(QStringLiteral("Text1")), QStringLiteral("/theirs/"));
}

int main(int argc, char *argv[])
{
    // The child path is taken before QApplication is created, so a saving child never builds the
    // GUI application.
    if (qEnvironmentVariableIsSet("CHILD_SETTINGS"))
        return savingChild();
    QApplication app(argc, argv);
    // A home of this program's own, with a Desktop folder: the default output folder is known.
    QTemporaryDir home;
    // Without a valid home holding a Desktop folder, the program exits with 1 before any test
    // runs.
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral("Desktop")))
        return 1;
    // HOME is set before the tests, so QDir::homePath and desktopText point into the temporary
    // folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    TestSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings.moc"
