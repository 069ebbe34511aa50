// Every sentence the job and its plan tell their users, pinned once: the other tests assert the
// problem's kind and the facts a message names (files, sizes, folders), not its wording.
#include "plan/Messages.h"

#include <QTest>

using namespace Messages;

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    // Every row pairs a message, built from the Messages constants and functions with fixed
    // arguments, with the exact text it must give. The \r\n line breaks inside messages are pinned
    // too, with spaces and punctuation.
    void sentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the title")
            << QString(ApplicationTitle)
            << QStringLiteral("Tessaline");
        QTest::newRow("done")
            << QString(Done)
            << QStringLiteral("Done.");
        // Processing is a prefix, and the file name is appended straight after it. The space after
        // the colon comes from the prefix itself.
        QTest::newRow("processing")
            << QString(Processing + QStringLiteral("a.webp"))
            << QStringLiteral("Processing: a.webp");
        QTest::newRow("joining")
            << QString(Joining)
            << QStringLiteral("Joining...");
        // Encoding puts the given name into the sentence as it is. The next row shows that a
        // numbered strip name goes through unchanged.
        QTest::newRow("encoding")
            << QString(Encoding(QStringLiteral("joined.webp")))
            << QStringLiteral("Encoding joined.webp...");
        QTest::newRow("encoding a strip")
            << QString(Encoding(QStringLiteral("joined-2.webp")))
            << QStringLiteral("Encoding joined-2.webp...");
        QTest::newRow("already running")
            << QString(AlreadyRunning)
            << QStringLiteral("A join is already running. Please wait until it has finished.");
        QTest::newRow("no files")
            << QString(NoFilesAdded)
            << QStringLiteral("No files added.");
        QTest::newRow("no such folder")
            << QString(NoSuchFolder)
            << QStringLiteral("Folder does not exist. Please select another folder.");
        // With a folder named, the folder follows the sentence on a line of its own after \r\n.
        // With an empty name, the next row gets the bare sentence and no trailing break.
        QTest::newRow("no such folder, named")
            << QString(NoSuchFolderNamed(QStringLiteral("/home/me/out")))
            << QStringLiteral("Folder does not exist. Please select another folder.\r\n/home/me/out");
        QTest::newRow("no such folder, none named")
            << QString(NoSuchFolderNamed(QString()))
            << QStringLiteral("Folder does not exist. Please select another folder.");
        // x.webp appears under both /a and /b, so those lines show the whole path. y.webp appears
        // once, so it is cut to its file name. Each line is the path or name, a colon, a space and
        // the reason.
        QTest::newRow("left out, names shared")
            << QString(LeftOutLines({{QStringLiteral("/a/x.webp"), QStringLiteral("r1")},
                                     {QStringLiteral("/b/x.webp"), QStringLiteral("r2")},
                                     {QStringLiteral("/a/y.webp"), QStringLiteral("r3")}})
                           .join(QLatin1Char('|')))
            << QStringLiteral("/a/x.webp: r1|/b/x.webp: r2|y.webp: r3");
        // NotMade is the shared opening, and each reason is appended to it by plain concatenation.
        // The colon and space between them come from NotMade.
        QTest::newRow("stopped")
            << QString(NotMade + Stopped)
            << QStringLiteral("No joined.webp was made: the job was stopped.");
        QTest::newRow("nothing readable")
            << QString(NotMade + NothingReadable)
            << QStringLiteral("No joined.webp was made: none of the files could be read as a WebP picture.");
        QTest::newRow("nothing joinable")
            << QString(NotMade + NothingJoinable)
            << QStringLiteral("No joined.webp was made: none of the files could be joined.");
        QTest::newRow("not joined")
            << QString(NotMade + NotJoined)
            << QStringLiteral("No joined.webp was made: the pictures could not be joined.");
        // The size is given in bytes and shown rounded up to whole MiB. 2^20 + 1 is one byte over
        // 1 MiB, so it reads as 2 MiB.
        QTest::newRow("not joined, work folder full")
            << QString(NotMade + NotJoinedWorkFolderFull(QStringLiteral("/tmp/tessaline-1000"), (qint64(1) << 20) + 1))
            << QStringLiteral("No joined.webp was made: the pictures could not be joined: the disk of the work folder "
                   "\"/tmp/tessaline-1000\" is full (the joined picture needs 2 MiB there). Make room there "
                   "and join again.");
        // Reasons chain: NotSaved adds its sentence after NotMade, and OutputDiskFull then starts
        // a second sentence of its own.
        QTest::newRow("not saved, output disk full")
            << QString(NotMade + NotSaved + OutputDiskFull)
            << QStringLiteral("No joined.webp was made: the joined picture could not be saved. The disk of the output "
                   "folder is full.");
        QTest::newRow("output folder gone")
            << QString(NotMade + NotSaved + OutputFolderGone(QStringLiteral("/o/")))
            << QStringLiteral("No joined.webp was made: the joined picture could not be saved. The output folder "
                   "\"/o/\" is gone: it was removed or moved during the job. Choose an output folder that "
                   "exists and join again.");
        QTest::newRow("output write failed")
            << QString(NotMade + NotSaved + OutputWriteFailed(QStringLiteral("Permission denied")))
            << QStringLiteral("No joined.webp was made: the joined picture could not be saved. Writing into the output "
                   "folder failed: Permission denied.");
        // ToolSaid starts with a space so it can follow a sentence. It quotes the tool's text,
        // with the new line in it shown as a question mark.
        QTest::newRow("tool said, a new line shown plainly")
            << QString(ToolSaid(QStringLiteral("bad\nfile")))
            << QStringLiteral(" The tool said: \"bad?file\".");
        // The left-out reasons are lower-case phrases with no full stop, made to follow a file
        // name and a colon as in the LeftOutLines row.
        QTest::newRow("left out: not decoded")
            << QString(NotDecoded)
            << QStringLiteral("it could not be decoded");
        QTest::newRow("left out: no bitmap")
            << QString(NoBitmap)
            << QStringLiteral("the converter could not make a bitmap of it");
        QTest::newRow("left out: bitmap unreadable")
            << QString(BitmapUnreadable)
            << QStringLiteral("its bitmap could not be read");
        QTest::newRow("left out: strip lost")
            << QString(StripLost(QStringLiteral("joined-2.png")))
            << QStringLiteral("its strip joined-2.png could not be saved");
        QTest::newRow("left out: work folder full")
            << QString(WorkFolderFull(QStringLiteral("/w")))
            << QStringLiteral("the disk of the work folder \"/w\" is full. Make room there and join again");
        QTest::newRow("left out: name too long")
            << QString(NameTooLong)
            << QStringLiteral("its name is too long for a file in the work folder. Rename it shorter and join again");
        // A new line, a tab and DEL (0x7f) each become one question mark; the other characters
        // stay as they are.
        QTest::newRow("shown name")
            << QString(ShownName(QStringLiteral("a\nb\tc\x7f.webp")))
            << QStringLiteral("a?b?c?.webp");
        // SizeText puts a multiplication sign, not the letter x, between the width and the height.
        QTest::newRow("size")
            << QString(SizeText(3, 4))
            << QStringLiteral("3 × 4 pixels");
        // With an empty problem, Outcome gives Done. alone, with no trailing break.
        QTest::newRow("outcome, done")
            << QString(Outcome(QString(), {}))
            << QStringLiteral("Done.");
        // Left-out lines follow after a blank line, under a heading in the singular for one file.
        // Each line then stands on a \r\n line of its own.
        QTest::newRow("outcome, one left out")
            << QString(Outcome(QString(), {QStringLiteral("a.webp: x")}))
            << QStringLiteral("Done.\r\n\r\nThis file was left out:\r\na.webp: x");
        // A problem given to Outcome takes the place of Done. Two left-out lines switch the
        // heading to the plural.
        QTest::newRow("outcome, two left out")
            << QString(Outcome(NotMade + NothingReadable, {QStringLiteral("a.webp: x"), QStringLiteral("b.webp: y")}))
            << QStringLiteral("No joined.webp was made: none of the files could be read as a WebP "
                   "picture.\r\n\r\nThese files were left out:\r\na.webp: x\r\nb.webp: y");
        // The needed and available amounts are given in MiB and shown as given, with the named
        // process in brackets.
        QTest::newRow("not enough memory")
            << QString(NotEnoughMemory(1234, QStringLiteral("the encoder"), 1000))
            << QStringLiteral("No joined.webp was made: the join would need about 1234 MiB of memory in one process "
                              "(the encoder), and only 1000 MiB is available. Close other programs, or join fewer or "
                              "smaller pictures.");
        // 2^28 is 268435456, so the limit is shown as that pixel count, with 1 GiB beside it.
        QTest::newRow("canvas too large")
            << QString(CanvasTooLarge(70000, 70000, qint64(1) << 28))
            << QStringLiteral("No joined.webp was made: the joined picture would be 70000 × 70000 pixels, more than "
                   "the 268435456 pixels (1 GiB) this program can join. Join fewer or smaller pictures.");
        // The extra true argument adds the hint about --split to the closing sentence.
        QTest::newRow("canvas too large, strips would fit")
            << QString(CanvasTooLarge(70000, 70000, qint64(1) << 28, true))
            << QStringLiteral("No joined.webp was made: the joined picture would be 70000 × 70000 pixels, more than "
                   "the 268435456 pixels (1 GiB) this program can join. Join fewer or smaller pictures, or "
                   "add --split to save it as WebP strips.");
        // The wording is singular or plural by the number of entries. Several entries are joined
        // by a comma and a space, and the text starts with a space so it can follow another
        // sentence.
        QTest::newRow("canvas too large because of one")
            << QString(CanvasTooLargeBecauseOf({QStringLiteral("a.webp (9 × 9 pixels)")}))
            << QStringLiteral(" This file makes it too large: a.webp (9 × 9 pixels).");
        QTest::newRow("canvas too large because of two")
            << QString(CanvasTooLargeBecauseOf({QStringLiteral("a.webp (9 × 9 pixels)"), QStringLiteral("b.webp (8 × 8 pixels)")}))
            << QStringLiteral(" These files make it too large: a.webp (9 × 9 pixels), b.webp (8 × 8 pixels).");
        // When the input and the job's file are the same path, the sentence names it once. The
        // next row, with two different paths, names both.
        QTest::newRow("input is the job's file")
            << QString(InputIsJobFile(QStringLiteral("/o/joined-1.png"), QStringLiteral("/o/joined-1.png")))
            << QStringLiteral("No joined.webp was made: the file \"/o/joined-1.png\" would be lost: the job writes a "
                   "strip of its result under that name. Rename it, or choose another output folder, and "
                   "join again.");
        QTest::newRow("input is the job's file by another name")
            << QString(InputIsJobFile(QStringLiteral("/i/x.webp"), QStringLiteral("/o/joined-1.png")))
            << QStringLiteral("No joined.webp was made: the file \"/i/x.webp\" would be lost: it is "
                   "\"/o/joined-1.png\", under whose name the job writes a strip of its result. Rename it, "
                   "or choose another output folder, and join again.");
        QTest::newRow("input in the work folder")
            << QString(InputInWorkFolder(QStringLiteral("/w/a.webp"), QStringLiteral("/w")))
            << QStringLiteral("No joined.webp was made: the file \"/w/a.webp\" would be lost: it is in the work folder "
                   "\"/w\", whose files the job replaces. Move it to another folder and join again.");
        // Leftovers follow the same rule as the job's file: one path when both arguments are
        // equal, both paths when they differ.
        QTest::newRow("input is a leftover")
            << QString(InputIsLeftover(QStringLiteral("/o/.joined-Ab12Cd.png"), QStringLiteral("/o/.joined-Ab12Cd.png")))
            << QStringLiteral("No joined.webp was made: the file \"/o/.joined-Ab12Cd.png\" would be lost: it is a "
                   "temporary file that a join ended outright left in the output folder, and the job "
                   "removes such files. Rename it, or move it to another folder, and join again.");
        QTest::newRow("input is a leftover by another name")
            << QString(InputIsLeftover(QStringLiteral("/i/x.png"), QStringLiteral("/o/.joined-Ab12Cd.png")))
            << QStringLiteral("No joined.webp was made: the file \"/i/x.png\" would be lost: it is "
                   "\"/o/.joined-Ab12Cd.png\", a temporary file that a join ended outright left in the "
                   "output folder, and the job removes such files. Rename it, or move it to another folder, "
                   "and join again.");
        QTest::newRow("not a join's picture")
            << QString(NotAJoinPicture(QStringLiteral("/o/joined-2.png")))
            << QStringLiteral("No joined.webp was made: \"/o/joined-2.png\" is not a picture made by a join; move it "
                   "away and join again.");
        // One earlier result is told in the singular. Three are joined by commas and a final
        // "and", with the verbs in the plural.
        QTest::newRow("an earlier result stays")
            << QString(EarlierResultsStay({QStringLiteral("joined-2.png")}))
            << QStringLiteral("joined-2.png, an earlier result, stays: it was one of the pictures joined.");
        QTest::newRow("earlier results stay")
            << QString(EarlierResultsStay({QStringLiteral("joined-1.png"), QStringLiteral("joined-2.png"), QStringLiteral("joined-3.png")}))
            << QStringLiteral("joined-1.png, joined-2.png and joined-3.png, earlier results, stay: they were among the "
                   "pictures joined.");
        // AsPlanned turns "was made" into "would be made" in a message that opens with NotMade.
        // The next row shows that a message without that opening is left as it is.
        QTest::newRow("as planned")
            << QString(AsPlanned(NotMade + NothingReadable))
            << QStringLiteral("No joined.webp would be made: none of the files could be read as a WebP picture.");
        QTest::newRow("as planned, not a problem of the job")
            << QString(AsPlanned(NoFilesAdded))
            << QStringLiteral("No files added.");
        QTest::newRow("headers only")
            << QString(HeadersOnly)
            << QStringLiteral("Only the pictures' headers were read: a picture whose data is damaged is found only "
                   "when the join decodes it.");
        // The system's error text goes in brackets after the quoted folder.
        QTest::newRow("output folder not writable")
            << QString(OutputFolderNotWritable(QStringLiteral("/o/"), QStringLiteral("Permission denied")))
            << QStringLiteral("No joined.webp was made: the output folder \"/o/\" cannot be written to (Permission "
                   "denied).");
        // The boolean adds the sentence about a full disk, as the next row shows with true.
        QTest::newRow("work folder not writable")
            << QString(WorkFolderNotWritable(QStringLiteral("/w"), false))
            << QStringLiteral("No joined.webp was made: files could not be written to the work folder \"/w\".");
        QTest::newRow("work folder not writable, disk full")
            << QString(WorkFolderNotWritable(QStringLiteral("/w"), true))
            << QStringLiteral("No joined.webp was made: files could not be written to the work folder \"/w\". Its disk "
                   "is full.");
        // With a kept path, the last sentence names it unquoted. With an empty path, the next row
        // shows the given fallback text in its place.
        QTest::newRow("too large for WebP, kept")
            << QString(TooLargeForWebp(20000, 10, 16383, QStringLiteral("/o/joined.png")))
            << QStringLiteral("No joined.webp was made: the joined picture is 20000 × 10 pixels and WebP allows at "
                   "most 16383 on each side. The joined picture was kept as /o/joined.png.");
        QTest::newRow("too large for WebP, not kept")
            << QString(TooLargeForWebp(20000, 10, 16383, QString(), QStringLiteral("It could not be kept.")))
            << QStringLiteral("No joined.webp was made: the joined picture is 20000 × 10 pixels and WebP allows at "
                   "most 16383 on each side. It could not be kept.");
        // The kept path is put in as given, spaces and brackets included. An empty path drops the
        // sentence about the kept picture, as the next row shows.
        QTest::newRow("stopped while encoding, kept")
            << QString(StoppedWhileEncoding(QStringLiteral("/o/joined (2).png")))
            << QStringLiteral("No joined.webp was made: the job was stopped. The joined picture was kept as /o/joined "
                   "(2).png.");
        QTest::newRow("stopped while encoding, nothing to keep")
            << QString(StoppedWhileEncoding(QString()))
            << QStringLiteral("No joined.webp was made: the job was stopped.");
        // EncoderFailed takes a reason, a kept path and a text for when nothing was kept. Here the
        // reason is OutputDiskFull and the fallback closes the message.
        QTest::newRow("encoder failed, disk full")
            << QString(EncoderFailed(OutputDiskFull, QString(), QStringLiteral("It could not be kept.")))
            << QStringLiteral("No joined.webp was made: the WebP encoder failed. The disk of the output folder is "
                   "full. It could not be kept.");
        // An empty reason adds no sentence, and a kept path replaces the fallback with the
        // sentence naming it.
        QTest::newRow("encoder failed, kept")
            << QString(EncoderFailed(QString(), QStringLiteral("/o/joined.png")))
            << QStringLiteral("No joined.webp was made: the WebP encoder failed. The joined picture was kept as "
                   "/o/joined.png.");
        // The system's reason why the encoded file could not take its final name goes in brackets.
        // The kept picture is named last.
        QTest::newRow("not put in place")
            << QString(NotPutInPlace(QStringLiteral("/o/joined.webp"), QStringLiteral("Is a directory"), QStringLiteral("/o/joined.png")))
            << QStringLiteral("No joined.webp was made: the encoded picture could not be saved as \"/o/joined.webp\" "
                   "(Is a directory). Remove or rename what is in its place and join again. The joined "
                   "picture was kept as /o/joined.png.");
        // The strip count, 2 here, matches the length of the name list, and the names follow in
        // order, separated by commas.
        QTest::newRow("saved as PNG strips")
            << QString(SavedAsStrips(16383, QStringLiteral("/o/"), {QStringLiteral("joined-1.png"), QStringLiteral("joined-2.png")}))
            << QStringLiteral("The joined picture is wider than WebP allows (16383 pixels), so it was saved as 2 PNG "
                   "strips in /o/: joined-1.png, joined-2.png.");
        QTest::newRow("will keep PNG")
            << QString(WillKeepPng(SizeText(20000, 10), 16383, QStringLiteral("joined (2).png")))
            << QStringLiteral("The joined picture will be 20000 × 10 pixels, larger than WebP allows (16383 pixels a "
                   "side): it will be kept as joined (2).png instead of joined.webp. Add --split for WebP "
                   "strips.");
        // WillMakeStrips takes the count and the first and last names; the strips in between are
        // not listed.
        QTest::newRow("will make strips")
            << QString(WillMakeStrips(SizeText(40000, 10), 16383, 3, QStringLiteral("joined-1.webp"), QStringLiteral("joined-3.webp")))
            << QStringLiteral("The joined picture will be 40000 × 10 pixels, larger than WebP allows (16383 pixels a "
                   "side): it will be saved as 3 strips, joined-1.webp to joined-3.webp.");
        QTest::newRow("picture too large for strips")
            << QString(PictureTooLargeForStrips(QStringLiteral("a.webp"), SizeText(20000, 10), 16383))
            << QStringLiteral("No joined.webp was made: a.webp is 20000 × 10 pixels as joined, larger than WebP allows "
                   "(16383 pixels a side), so no strip can hold it. Leave it out, or join with --reduce.");
        // The first argument picks the wording: false gives "row", and true (next row) gives
        // "column". The index and the first and last names follow.
        QTest::newRow("row too large for strips")
            << QString(LineTooLargeForStrips(false, 2, QStringLiteral("c.webp"), QStringLiteral("d.webp"), SizeText(20000, 10), 16383))
            << QStringLiteral("No joined.webp was made: row 2 of the grid (c.webp to d.webp) is 20000 × 10 pixels, "
                   "larger than WebP allows (16383 pixels a side), so no strip can hold it. Use a smaller "
                   "--across, or --reduce.");
        QTest::newRow("column too large for strips")
            << QString(LineTooLargeForStrips(true, 1, QStringLiteral("a.webp"), QStringLiteral("b.webp"), SizeText(10, 20000), 16383))
            << QStringLiteral("No joined.webp was made: column 1 of the grid (a.webp to b.webp) is 10 × 20000 pixels, "
                   "larger than WebP allows (16383 pixels a side), so no strip can hold it. Use a smaller "
                   "--across, or --reduce.");
        QTest::newRow("saved as WebP strips")
            << QString(SavedAsWebpStrips(QStringLiteral("/o/"), {QStringLiteral("joined-1.webp"), QStringLiteral("joined-2.webp")}))
            << QStringLiteral("The joined picture is larger than WebP allows, so it was saved as 2 WebP strips in /o/: "
                   "joined-1.webp, joined-2.webp.");
        QTest::newRow("no memory for canvas")
            << QString(NoMemoryForCanvas(30000, 20000))
            << QStringLiteral("Not enough memory for a canvas of 30000 × 20000 pixels.");
        QTest::newRow("no memory to scale")
            << QString(NoMemoryToScale(QStringLiteral("a.webp")))
            << QStringLiteral("Not enough memory to scale \"a.webp\".");
        QTest::newRow("cannot load bitmap")
            << QString(CannotLoadBitmap(QStringLiteral("/w/000.bmp")))
            << QStringLiteral("Cannot load the bitmap \"/w/000.bmp\".");
        // The ProfileLoss kind chooses the opening sentence. The number of names chooses "this
        // picture" or "these pictures".
        QTest::newRow("profiles differ")
            << QString(ProfileDropped(ProfileLoss::Differ, {QStringLiteral("a.webp"), QStringLiteral("b.webp")}))
            << QStringLiteral("The pictures carry different colour profiles, so the joined picture carries none. The "
                   "colours of these pictures may look different in it: a.webp, b.webp.");
        QTest::newRow("profile on only some")
            << QString(ProfileDropped(ProfileLoss::OnlySome, {QStringLiteral("a.webp")}))
            << QStringLiteral("Only some of the pictures carry a colour profile, so the joined picture carries none. "
                   "The colours of this picture may look different in it: a.webp.");
        QTest::newRow("profile too large")
            << QString(ProfileDropped(ProfileLoss::TooLarge, {QStringLiteral("a.webp")}))
            << QStringLiteral("A colour profile is too large to carry over (more than 16 MiB), so the joined picture "
                   "carries none. The colours of this picture may look different in it: a.webp.");
        QTest::newRow("profile not added")
            << QString(ProfileNotAdded(QStringLiteral("joined.webp"), QStringLiteral("the disk of the output folder is full")))
            << QStringLiteral("The pictures' colour profile could not be added to joined.webp (the disk of the output "
                   "folder is full), so its colours may look different from theirs.");
        // The two flags pick the "EXIF and XMP", "EXIF" or "XMP" wording of a single sentence.
        QTest::newRow("EXIF and XMP dropped")
            << QString(MetadataDropped(true, true))
            << QStringLiteral("The pictures' EXIF and XMP data was left out of the joined picture: it describes each "
                   "picture on its own, not the joined one.");
        QTest::newRow("EXIF dropped")
            << QString(MetadataDropped(true, false))
            << QStringLiteral("The pictures' EXIF data was left out of the joined picture: it describes each picture "
                   "on its own, not the joined one.");
        QTest::newRow("XMP dropped")
            << QString(MetadataDropped(false, true))
            << QStringLiteral("The pictures' XMP data was left out of the joined picture: it describes each picture on "
                   "its own, not the joined one.");
    }
    // Runs once per data row; on a mismatch, QCOMPARE prints both strings.
    void sentences()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// Only strings are built here, so a QCoreApplication is enough and no window system is needed.
QTEST_GUILESS_MAIN(TestMessages)
#include "test_messages.moc"
