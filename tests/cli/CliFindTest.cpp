/*
 * Runs the command line's find on a temporary catalogue of three records and checks which records
 * it selects and how it writes them as JSON lines, a JSON array, CSV and record lines. The
 * fixture's find sets the locale and starts the command; runCli is called directly where the time
 * zone matters. Output is read back by the small parsers here or compared as exact text, and
 * column reduces parsed records to one field so that selection and order are checked together.
 * Refused arguments must give exit code 2 and leave standard output empty.
 */
#include "CliTestSupport.h"

#include "catalogue/Recordset.h"
#include "records/RecordLine.h"
#include "support/TempCatalogue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace sdx::cli::test {
namespace {

// RFC 4180 read back independently of the writer: rows of fields.
QList<QStringList> readCsv(const QString& text)
{
    // Walks the text once, with quoted telling whether commas and line ends are data or
    // separators. A field is added to the row at a comma, and the row to the result at a line end.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so \"\"Z\"\" is read as \"Z\". This
            // case must be tested before the closing quote, and the second quote is skipped or it
            // would end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Outside quotes, CR followed by LF ends the row. A lone CR or LF goes to the last
            // branch and becomes part of the field, so a writer using bare LF would yield no rows
            // and fail the check at the end.
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // EXPECT is used because ASSERT cannot return from a function that has a result. The rows read
    // so far are still handed back.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last row has no line end";
    return rows;
}

// Keeps the order of the lines, so callers can check sorting. Empty output gives an empty list,
// and a line that does not parse fails the test but still adds an empty object, which keeps the
// count in step with the lines.
QList<QJsonObject> readJsonLines(const QString& text)
{
    QList<QJsonObject> objects;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        objects << document.object();
    }
    return objects;
}

// Holds what each format has to cope with: the semicolon that separates record lines, the comma
// and quotes of CSV, both kinds of line break, and letters outside ASCII.
const QString kTrickyComment = QStringLiteral("first line; \"quoted\", with a comma\r\nsecond line\nÄrger über Öl");

// The three records are chosen to overlap. Lonely Night and lovely share the tempo 120, the start
// \"lo\" and the day 12 July 1997, but differ in time and lyrics, so a test can select both or
// tell them apart. Changing a value here affects the expected titles in nearly every test below.
class CliFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: records refer to the styles by number, Pop as 1 and Polka as 2.
        catalogue.addStyle(QStringLiteral("Pop"));
        catalogue.addStyle(QStringLiteral("Polka"));
        catalogue.addRecord({ { "Title", "Lonely Night" }, { "Author", "Zoë \"Z\" Müller" }, { "Tempo", 120 },
            { "Lyrics", true }, { "StyleID", 1 }, { "Comments", kTrickyComment }, { "LongName", "/m/lonely.mid" },
            { "LastDate", QDateTime(QDate(1997, 7, 12), QTime(14, 33, 0)) } });
        catalogue.addRecord({ { "Title", "Hello World" }, { "Tempo", 90 }, { "StyleID", 2 },
            { "LongName", "/m/hello.mid" }, { "LastDate", QDateTime(QDate(2001, 1, 2), QTime(8, 0, 0)) } });
        // Has no author, style or lyrics value, which the tests for null fields and negation
        // depend on. Its time is midnight, so it also shows the difference between a whole day and
        // an exact time.
        catalogue.addRecord({ { "Title", "lovely" }, { "Tempo", 120 }, { "LongName", "/m/lovely.mid" },
            { "LastDate", QDateTime(QDate(1997, 7, 12), QTime(0, 0, 0)) } });
    }
    CliResult find(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) const
    {
        // The locale decides how dates in the arguments are read and how the line format writes
        // them, so it has to be in place before the command starts.
        qputenv("LC_ALL", locale.toUtf8());
        const CliResult r
            = runCli(QStringList { QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path() } + args,
                home.path());
        qunsetenv("LC_ALL");
        return r;
    }
    // Turns each value into text so that numbers and strings compare alike. A missing field gives
    // an empty string and keeps its place in the list.
    static QStringList column(const QList<QJsonObject>& objects, const char* field)
    {
        QStringList values;
        for (const QJsonObject& object : objects)
            values << object.value(QLatin1String(field)).toVariant().toString();
        return values;
    }

    sdx::test::TempCatalogue catalogue;
    QTemporaryDir home;
};

TEST_F(CliFindTest, JsonHasEveryFieldOfEveryRecordAndReadsBack)
{
    const CliResult r = find({ QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QJsonObject> records = readJsonLines(r.out);
    ASSERT_EQ(records.size(), 3);
    const QJsonObject first = records[0];
    EXPECT_EQ(first.size(), 22);
    EXPECT_EQ(first.value(QStringLiteral("Comments")).toString(), kTrickyComment);
    EXPECT_EQ(first.value(QStringLiteral("Author")).toString(), QStringLiteral("Zoë \"Z\" Müller"));
    EXPECT_EQ(first.value(QStringLiteral("Lyrics")).toBool(), true);
    EXPECT_EQ(first.value(QStringLiteral("Tempo")).toInt(), 120);
    // A missing key would be undefined, for which isNull is false, so this checks that the key is
    // present and holds null.
    EXPECT_TRUE(first.value(QStringLiteral("CopyrightNotice")).isNull());
    EXPECT_EQ(QDateTime::fromString(first.value(QStringLiteral("LastDate")).toString(), Qt::ISODate),
        QDateTime(QDate(1997, 7, 12), QTime(14, 33, 0)));
}

TEST_F(CliFindTest, DatesCarryTheLocalOffsetOfTheirTime)
{
    // The stored times name no zone. The clock time is printed unchanged with the offset valid on
    // that date: in Berlin +02:00 for July and +01:00 for January.
    const CliResult r = runCli({ QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path(),
                                   QStringLiteral("--sort"), QStringLiteral("LastDate") },
        home.path(), QStringLiteral("Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(column(readJsonLines(r.out), "LastDate"),
        (QStringList { "1997-07-12T00:00:00+02:00", "1997-07-12T14:33:00+02:00", "2001-01-02T08:00:00+01:00" }));
}

TEST_F(CliFindTest, CsvQuotesWhatNeedsQuotingAndReadsBack)
{
    // The pattern ignores case and is tied to the start of the title: it takes Lonely Night and
    // lovely but not Hello World, which has \"lo\" in the middle.
    const CliResult r = find({ QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("Title=lo*") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QStringList> rows = readCsv(r.out);
    ASSERT_EQ(rows.size(), 3); // header, Lonely Night, lovely
    const QStringList header = rows[0];
    // These sizes are asserted because the indexes below would otherwise reach past the end of a
    // row.
    ASSERT_EQ(header.size(), 22);
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), header.size());
    const qsizetype comments = header.indexOf(QStringLiteral("Comments"));
    const qsizetype author = header.indexOf(QStringLiteral("Author"));
    const qsizetype lyrics = header.indexOf(QStringLiteral("Lyrics"));
    ASSERT_GE(comments, 0);
    EXPECT_EQ(rows[1][comments], kTrickyComment);
    EXPECT_EQ(rows[1][author], QStringLiteral("Zoë \"Z\" Müller"));
    EXPECT_EQ(rows[1][lyrics], QStringLiteral("true"));
    EXPECT_EQ(rows[2][lyrics], QStringLiteral("false"));
    EXPECT_EQ(rows[2][author], QString()); // null
}

TEST_F(CliFindTest, ExamplesSortAndLimitSelectAsFindModeDoes)
{
    // Covers wildcards, field names in any case, regional dates, sorting and limits. 12.07.1997
    // under de_DE and 7/12/1997 under en_US are the same day and find the same two records. The
    // sort comes before the limit: by tempo the first of 90, 120 and 120 is Hello World. A search
    // that finds nothing is still a success with exit code 0.
    const struct
    {
        QStringList args;
        QString locale;
        QStringList titles;
    } rows[] = {
        { { QStringLiteral("Title=lo*") }, QStringLiteral("C.UTF-8"), { "Lonely Night", "lovely" } },
        { { QStringLiteral("title=?ello*") }, QStringLiteral("C.UTF-8"), { "Hello World" } },
        { { QStringLiteral("Tempo=120"), QStringLiteral("Lyrics=no") }, QStringLiteral("C.UTF-8"), { "lovely" } },
        { { QStringLiteral("Style=Polka") }, QStringLiteral("C.UTF-8"), { "Hello World" } },
        // a date as the user's regional settings write it: the whole day
        { { QStringLiteral("LastDate=12.07.1997") }, QStringLiteral("de_DE.UTF-8"), { "Lonely Night", "lovely" } },
        { { QStringLiteral("LastDate=7/12/1997") }, QStringLiteral("en_US.UTF-8"), { "Lonely Night", "lovely" } },
        { { QStringLiteral("LastDate=12.07.1997 14:33:00") }, QStringLiteral("de_DE.UTF-8"), { "Lonely Night" } },
        { { QStringLiteral("--sort"), QStringLiteral("Title:desc") }, QStringLiteral("C.UTF-8"),
            { "lovely", "Lonely Night", "Hello World" } },
        { { QStringLiteral("--sort"), QStringLiteral("tempo"), QStringLiteral("--limit"), QStringLiteral("1") },
            QStringLiteral("C.UTF-8"), { "Hello World" } },
        { { QStringLiteral("Title=nothing like it") }, QStringLiteral("C.UTF-8"), {} },
    };
    for (const auto& row : rows) {
        const CliResult r = find(row.args, row.locale);
        ASSERT_EQ(r.exitCode, 0) << row.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(column(readJsonLines(r.out), "Title"), row.titles) << row.args.join(' ').toStdString();
    }
}

TEST_F(CliFindTest, LineIsTheRecordLineOfCopyRecordToClipboard)
{
    const CliResult r = find(
        { QStringLiteral("--format"), QStringLiteral("line"), QStringLiteral("--sort"), QStringLiteral("Title") },
        QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The clipboard's line of each record under the same regional settings, one after
    // the other with a line end each (a comment's own line breaks stay in its line).
    QString expected;
    // The expected text is built in this process from the same catalogue. The sort set on the
    // first recordset takes effect in the one opened from it, so the loop must walk sorted and not
    // set.
    auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
    set->setSort(QStringLiteral("[Title]"));
    auto sorted = set->openRecordset();
    for (sorted->moveFirst(); !sorted->eof(); sorted->moveNext())
        expected += records::recordLine(*sorted, QLocale(QStringLiteral("de_DE"))) + QLatin1Char('\n');
    EXPECT_EQ(r.out, expected);
    // Quotes inside a field are not doubled in this format, unlike in CSV.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"Zoë \"Z\" Müller\"")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("12.07.1997")));
}

// An example the record page's field checks would refuse, or one that adds no term,
// must never fall back to selecting every record.
TEST_F(CliFindTest, AnExampleThatWouldSelectEverythingOrNothingByMistakeIsAUsageError)
{
    // Text that merely begins like a valid value is refused as well: 120abc is not taken as 120,
    // nor 12.5 as 12. 99999 is a whole number but lies above 32767. Blanks alone count as an empty
    // example.
    const struct
    {
        const char* example;
        const char* locale;
        const char* expected; // what the message says the field takes
    } rows[] = {
        { "LastDate=99.99.9999", "de_DE.UTF-8", "LastDate takes a date" },
        { "LastDate=yesterday", "C.UTF-8", "LastDate takes a date" },
        { "Style=NoSuchStyle", "C.UTF-8", "the Style list holds no \"NoSuchStyle\"" },
        { "Tempo=abc", "C.UTF-8", "Tempo takes a whole number from -32768 to 32767, not \"abc\"" },
        { "Tempo=120abc", "C.UTF-8", "Tempo takes a whole number" },
        { "Tempo=99999", "C.UTF-8", "Tempo takes a whole number from -32768 to 32767" },
        { "Tempo=12.5", "C.UTF-8", "Tempo takes a whole number" },
        { "FileSize=1,5", "C.UTF-8", "FileSize takes a whole number" },
        { "Title=", "C.UTF-8", "an empty example for Title would select every record" },
        { "Tempo=  ", "C.UTF-8", "an empty example for Tempo" },
        { "Class=", "C.UTF-8", "an empty example for Class" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.example);
        const CliResult r = find({ QString::fromUtf8(row.example) }, QString::fromLatin1(row.locale));
        EXPECT_EQ(r.exitCode, 2);
        // No record may be printed before the refusal, as a script reading standard output could
        // take it for a result.
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonduvex-cli find: ") + QString::fromUtf8(row.example)
            + QStringLiteral(": ") + QString::fromUtf8(row.expected)))
            << r.err.toStdString();
    }
}

TEST_F(CliFindTest, RangesComparisonsNegationAndIsoDatesSelectWhatTheySay)
{
    // Both ends of a range belong to it, and a missing end leaves that side open: ..100 takes 90
    // but not 120. A plain date stands for its whole day, so LastDate>1997-07-12 leaves out Lonely
    // Night although its time is 14:33 on that day. Text without wildcards matches the start of
    // the field, and != also keeps records whose field is null.
    const struct
    {
        QStringList args;
        QStringList titles;
    } rows[] = {
        { { "Tempo=100..140" }, { "Lonely Night", "lovely" } },
        { { "Tempo=..100" }, { "Hello World" } },
        { { "Tempo>=120" }, { "Lonely Night", "lovely" } },
        { { "Tempo<120" }, { "Hello World" } },
        { { "Title!=lo" }, { "Hello World" } },
        { { "Author!=Zo" }, { "Hello World", "lovely" } }, // no artist: not "Zo..."
        { { "Style!=Pop" }, { "Hello World", "lovely" } },
        { { "LastDate=1997-07-12" }, { "Lonely Night", "lovely" } }, // the whole day
        { { "LastDate=1997-07-12T14:33:00" }, { "Lonely Night" } },
        { { "LastDate=1997-07-12T14:33:00Z" }, { "Lonely Night" } }, // the tests run in UTC
        { { "LastDate=1997-01-01..1997-12-31" }, { "Lonely Night", "lovely" } },
        { { "LastDate>1997-07-12" }, { "Hello World" } },
        { { "LastDate<=1997-07-12", "Tempo=120", "Lyrics=no" }, { "lovely" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const CliResult r = find(row.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(column(readJsonLines(r.out), "Title"), row.titles);
    }
}

// The date the JSON output prints selects the record it was printed for, in any zone.
TEST_F(CliFindTest, TheDateOfTheJsonOutputFindsItsRecordAgain)
{
    // Both runs of a pass must use the same zone, since the printed offset depends on it. In New
    // York Lonely Night is printed as 1997-07-12T14:33:00-04:00, and that text as an example has
    // to lead back to 14:33.
    for (const char* zone : { "UTC", "Europe/Berlin", "America/New_York" }) {
        SCOPED_TRACE(zone);
        const CliResult all = runCli({ QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path() },
            home.path(), QString::fromLatin1(zone));
        ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
        for (const QJsonObject& record : readJsonLines(all.out)) {
            const QString date = record.value(QStringLiteral("LastDate")).toString();
            const CliResult one = runCli({ QStringLiteral("find"), QStringLiteral("--catalogue"), catalogue.path(),
                                             QStringLiteral("LastDate=") + date },
                home.path(), QString::fromLatin1(zone));
            ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
            // Exactly one title is expected, which works because the three times differ. For
            // lovely it also shows that a midnight written with its time means that moment and not
            // the whole day, or Lonely Night would be found too.
            EXPECT_EQ(column(readJsonLines(one.out), "Title"),
                QStringList { record.value(QStringLiteral("Title")).toString() })
                << date.toStdString();
        }
    }
}

TEST_F(CliFindTest, AFieldGivenTwiceMustHoldBothTimes)
{
    // A second example for a field neither replaces the first nor widens it. Tempo=120 with
    // Tempo=90 finds nothing, and Title=lo with Title=lon drops lovely and leaves Lonely Night.
    const struct
    {
        QStringList args;
        QStringList titles;
    } rows[] = {
        { { "Tempo=120", "Tempo=90" }, {} },
        { { "Tempo=120", "Tempo=120" }, { "Lonely Night", "lovely" } },
        { { "Title=lo", "Title=lon" }, { "Lonely Night" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const CliResult r = find(row.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(column(readJsonLines(r.out), "Title"), row.titles);
    }
}

TEST_F(CliFindTest, JsonArrayIsOneDocumentOfTheSameObjects)
{
    // Without --format the output is JSON lines, which serve here as the reference for the array.
    // Both runs need the same sort, since the lists are compared in order.
    const CliResult lines = find({ QStringLiteral("--sort"), QStringLiteral("Title") });
    const CliResult array = find({ QStringLiteral("--sort"), QStringLiteral("Title"), QStringLiteral("--format"),
        QStringLiteral("json-array") });
    ASSERT_EQ(array.exitCode, 0) << array.err.toStdString();
    EXPECT_TRUE(array.out.endsWith(QStringLiteral("]\n")));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(array.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << array.out.toStdString();
    ASSERT_TRUE(document.isArray());
    QList<QJsonObject> objects;
    for (const QJsonValue& value : document.array())
        objects << value.toObject();
    EXPECT_EQ(objects, readJsonLines(lines.out));
    EXPECT_EQ(objects.size(), 3);

    // A limit of 0 means no records, not that there is no limit.
    for (const char* limit : { "0", "1" }) {
        const CliResult few = find({ QStringLiteral("--format"), QStringLiteral("json-array"),
            QStringLiteral("--limit"), QString::fromLatin1(limit) });
        EXPECT_EQ(QJsonDocument::fromJson(few.out.toUtf8()).array().size(), QString::fromLatin1(limit).toInt())
            << few.out.toStdString();
    }
    const CliResult none
        = find({ QStringLiteral("--format"), QStringLiteral("json-array"), QStringLiteral("Title=zzz") });
    // An array without records is still a complete document, so a reader can parse the output of a
    // search that found nothing.
    EXPECT_EQ(none.out, QStringLiteral("[]\n"));
}

TEST_F(CliFindTest, FieldsChooseAndOrderTheColumnsOfEveryFormat)
{
    // The field is given as tempo, but the output uses the catalogue's spelling Tempo. The columns
    // follow the order of this list.
    const QStringList chosen { QStringLiteral("--fields"), QStringLiteral("tempo,Title,LastDate"),
        QStringLiteral("--sort"), QStringLiteral("Title") };

    const CliResult csv = find(chosen + QStringList { QStringLiteral("--format"), QStringLiteral("csv") });
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    // Compared as raw text to fix the details a parser hides: the order of the columns, CR LF
    // after each row including the last, and no quotes around fields that do not need them.
    EXPECT_EQ(csv.out,
        QStringLiteral("Tempo,Title,LastDate\r\n90,Hello World,2001-01-02T08:00:00Z\r\n120,Lonely "
                       "Night,1997-07-12T14:33:00Z\r\n120,lovely,1997-07-12T00:00:00Z\r\n"));

    const CliResult json = find(chosen + QStringList { QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // The text itself is checked because QJsonObject keeps its keys sorted, so parsing the line
    // would lose the order being tested.
    EXPECT_TRUE(json.out.startsWith(
        QStringLiteral("{\"Tempo\":90,\"Title\":\"Hello World\",\"LastDate\":\"2001-01-02T08:00:00Z\"}\n")))
        << json.out.toStdString();
    EXPECT_EQ(json.out.count(QLatin1Char('\n')), 3);

    const CliResult line = find(
        chosen + QStringList { QStringLiteral("--format"), QStringLiteral("line") }, QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(line.exitCode, 0) << line.err.toStdString();
    // Under de_DE the time is left out when it is midnight: lovely shows the date alone, while the
    // others show date and time.
    EXPECT_EQ(line.out,
        QStringLiteral("90;\"Hello World\";02.01.2001 08:00:00\n120;\"Lonely Night\";12.07.1997 "
                       "14:33:00\n120;\"lovely\";12.07.1997\n"));
}

TEST_F(CliFindTest, BadUsageIsRefusedWithExitTwo)
{
    // Each row is refused for a reason of its own. Title,title counts as the same field twice
    // because names ignore case, a field name needs an operator and a value, and NUL as line end
    // is refused for json-array and csv.
    for (const QStringList& args : QList<QStringList> {
             { QStringLiteral("--format"), QStringLiteral("xml") },
             { QStringLiteral("--sort"), QStringLiteral("Nonsense") },
             { QStringLiteral("--sort"), QStringLiteral("Title:sideways") },
             { QStringLiteral("--limit"), QStringLiteral("-3") },
             { QStringLiteral("--bogus") },
             { QStringLiteral("NoSuchField=1") },
             { QStringLiteral("Title") },
             { QStringLiteral("Lyrics=maybe") },
             { QStringLiteral("--fields"), QStringLiteral("Title,Nonsense") },
             { QStringLiteral("--fields"), QStringLiteral("Title,title") },
             { QStringLiteral("--fields"), QStringLiteral("") },
             { QStringLiteral("--format"), QStringLiteral("json-array"), QStringLiteral("-0") },
             { QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--null") },
         }) {
        const CliResult r = find(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
    }
}

} // namespace
} // namespace sdx::cli::test
