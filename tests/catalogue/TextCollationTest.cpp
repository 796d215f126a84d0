/*
 * Holds the catalogue's text order to a hand-written ascending list, to pairs that must be equal,
 * and to seeded random texts. The random tests compare two routes to the same answer:
 * compareCatalogueTexts against the collator, and byte order of sort keys against a comparison of
 * the texts. ASCII keys are measured against compareCatalogueTexts, which another test ties to the
 * collator, so a fault there can show up in both. Results are reduced to their sign first, because
 * only the direction of a comparison matters.
 */
#include "catalogue/TextCollation.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sdx::catalogue {
namespace {

// Gives -1, 0 or 1: for 7 it computes 1 - 0, for -3 it computes 0 - 1. std::string::compare
// promises only the sign of its result, so raw values could differ between two orders that agree.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareTexts(const QString& a, const QString& b)
{
    // The string views below only borrow these bytes, so both arrays have to live until the
    // comparison has returned.
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return sign(compareCatalogueTexts(std::string_view(ua.constData(), static_cast<std::size_t>(ua.size())),
        std::string_view(ub.constData(), static_cast<std::size_t>(ub.size()))));
}

// Each text sorts before the next one.
const QStringList kAscending = {
    QStringLiteral(""), QStringLiteral("_intro"), QStringLiteral("(live)"), QStringLiteral("1999"),
    QStringLiteral("A cappella"), QStringLiteral("Abba"), QStringLiteral("\u00c4pfel"), QStringLiteral("Arger"),
    QStringLiteral("\u00c4rger"), QStringLiteral("Bach"), QStringLiteral("\u00c9clair"), QStringLiteral("Ecole"),
    QStringLiteral("\u00c9cole"), QStringLiteral("\u00f1and\u00fa"), QStringLiteral("Oslo"),
    QStringLiteral("\u00d6sterreich"), QStringLiteral("Zebra"), QStringLiteral("Zurich"), QStringLiteral("Z\u00fcrich"),
    QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1"), // Greek after Latin
};

TEST(TextCollation, AccentedLettersSortBesideTheirBaseLetters)
{
    // Compares all 190 pairs of the 20 texts rather than neighbours alone, so an order that holds
    // from step to step but breaks over a distance is noticed too.
    for (qsizetype i = 0; i + 1 < kAscending.size(); ++i) {
        for (qsizetype j = i + 1; j < kAscending.size(); ++j) {
            EXPECT_EQ(compareTexts(kAscending[i], kAscending[j]), -1)
                << kAscending[i].toStdString() << " < " << kAscending[j].toStdString();
            // The swapped call must give the opposite sign; a sort needs both directions to agree.
            EXPECT_EQ(compareTexts(kAscending[j], kAscending[i]), 1)
                << kAscending[j].toStdString() << " > " << kAscending[i].toStdString();
        }
    }
}

TEST(TextCollation, LetterCaseAloneMakesNoDifference)
{
    // Only case may differ within a pair. An accent still counts: kAscending puts "Arger" before
    // "Ärger".
    const QList<QPair<QString, QString>> equal = {
        { QStringLiteral("ABBA"), QStringLiteral("abba") },
        { QStringLiteral("\u00c4rger"), QStringLiteral("\u00e4rger") },
        { QStringLiteral("\u00c9COLE"), QStringLiteral("\u00e9cole") },
        { QStringLiteral("Tab\x01"), QStringLiteral("tab") }, // control characters are ignored
    };
    for (const auto& [a, b] : equal)
        EXPECT_EQ(compareTexts(a, b), 0) << a.toStdString() << " = " << b.toStdString();
}

TEST(TextCollation, TheOrderIsTheSameWhateverTheUsersLocale)
{
    // Swedish sorts "Ä" after "Z"; the catalogue never does.
    const QLocale before;
    // The default locale belongs to the whole process, so it is put back below. The check in
    // between is an EXPECT, which carries on after a failure; an ASSERT would return and leave
    // Swedish set for later tests.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    EXPECT_EQ(compareTexts(QStringLiteral("\u00c4rger"), QStringLiteral("Zebra")), -1);
    QLocale::setDefault(before);
}

TEST(TextCollation, AsciiTextsCompareByTheTableExactlyAsByTheCollator)
{
    std::mt19937 random(20261223);
    // Zero is included, so empty texts take part as well.
    std::uniform_int_distribution<int> length(0, 6);
    // Mostly a small alphabet, so that long equal prefixes and ties occur.
    const std::string alphabet = "aAbB zZ09_-.,'!()\t\x01";
    // Both bounds of the distribution are inclusive, hence the last index and not the size.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    // Starts at 1, which keeps NUL out of the generated texts.
    std::uniform_int_distribution<int> anyAscii(1, 127);
    std::bernoulli_distribution fromAlphabet(0.8);
    const auto text = [&] {
        std::string s;
        // The length is drawn once, in the loop's initialiser, and then counted down.
        for (int n = length(random); n > 0; --n)
            s += fromAlphabet(random) ? alphabet[static_cast<std::size_t>(pick(random))]
                                      : static_cast<char>(anyAscii(random));
        return s;
    };
    for (int round = 0; round < 50000; ++round) {
        const std::string a = text();
        const std::string b = text();
        // ASSERT ends the test at the first differing pair instead of reporting up to 50000 of
        // them.
        ASSERT_EQ(sign(compareCatalogueTexts(a, b)), sign(compareCatalogueTextsByCollator(a, b)))
            << '"' << a << "\" vs \"" << b << '"';
    }
}

TEST(TextCollation, MixedTextsCompareExactlyAsByTheCollator)
{
    // ASCII pieces with accented letters, combining marks and an ignorable soft hyphen
    // anywhere: the table may only decide where the collator would decide the same.
    const std::vector<std::string> pieces = { "a", "A", "b", "e", " ", "-", "1", "\x01", "\xc3\xa4", "\xc3\x84",
        "\xc3\xa9", "\xcc\x81", "\xcc\x88", "\xc2\xad", "\xc3\x9f", "ss", "\xce\xb1", "\xe2\x80\x8b" };
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> length(0, 5);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pieces.size()) - 1);
    const auto text = [&] {
        std::string s;
        // Each piece is a whole UTF-8 sequence, so any chain of them stays valid. Chains also
        // spell one letter in two ways: "a" followed by "\xcc\x88" is the decomposed form of
        // "\xc3\xa4".
        for (int n = length(random); n > 0; --n)
            s += pieces[static_cast<std::size_t>(pick(random))];
        return s;
    };
    for (int round = 0; round < 50000; ++round) {
        const std::string a = text();
        const std::string b = text();
        ASSERT_EQ(sign(compareCatalogueTexts(a, b)), sign(compareCatalogueTextsByCollator(a, b)))
            << '"' << a << "\" vs \"" << b << '"';
    }
}

// Every pair of texts: their keys compare as `compare` compares the texts.
template <typename MakeKey, typename Compare>
void expectKeysOrderAsTexts(const std::vector<std::string>& texts, MakeKey makeKey, Compare compare)
{
    std::vector<std::string> keys;
    for (const std::string& text : texts) {
        std::string key = "prefix"; // appended after what is there
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(makeKey(text, key)) << text;
        ASSERT_EQ(key.compare(0, 6, "prefix"), 0);
        ASSERT_EQ(key.find('\0', 6), std::string::npos) << text; // the sort relies on it
        // Cuts off the six bytes of "prefix", so that keys[i] is the bare key of texts[i].
        keys.push_back(key.substr(6));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Takes a sample of the pairs: text 3 meets 3, 10, 17 and so on. Starting at i also
        // compares each text with itself, which must give 0.
        for (std::size_t j = i; j < texts.size(); j += 7) {
            // std::string compares bytes as unsigned values and puts a prefix before the longer
            // string, so the keys have to carry the whole order under that rule.
            ASSERT_EQ(sign(keys[i].compare(keys[j])), sign(compare(texts[i], texts[j])))
                << '"' << texts[i] << "\" vs \"" << texts[j] << '"';
        }
    }
}

// Joins zero to seven pieces per text, so empty and repeated texts can occur. The seed fixes the
// sequence for a given standard library.
std::vector<std::string> randomTexts(const std::vector<std::string>& pieces, unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, 7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pieces.size()) - 1);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string s;
        for (int n = length(random); n > 0; --n)
            s += pieces[static_cast<std::size_t>(pick(random))];
        texts.push_back(s);
    }
    return texts;
}

TEST(TextCollation, SortKeysOrderExactlyAsTheCollatorComparesTheTexts)
{
    const std::vector<std::string> pieces = { "a", "A", "b", "Z", " ", "-", "1", "10", "\x01", "(", "\xc3\xa4",
        "\xc3\x84", "\xc3\xa9", "\xcc\x81", "\xcc\x88", "\xc2\xad", "\xc3\x9f", "ss", "\xce\xb1", "\xe2\x80\x8b",
        "\xe6\x97\xa5", "\xf0\x9f\x8e\xb5", "song number " };
    // One maker serves all 2000 texts, so nothing it may keep from one append can be allowed to
    // alter the next key.
    TextSortKeyMaker maker;
    expectKeysOrderAsTexts(
        randomTexts(pieces, 1223, 2000),
        [&](const std::string& text, std::string& key) { return maker.append(text, key); },
        [](const std::string& a, const std::string& b) { return compareCatalogueTextsByCollator(a, b); });
}

TEST(TextCollation, AsciiSortKeysOrderExactlyAsAsciiTextsCompare)
{
    std::vector<std::string> pieces
        = { "a", "A", "b", "Z", " ", "  ", "-", "_", "1", "10", "\x01", "\t", "(", ")", "'", "song number " };
    // Adds each ASCII character except NUL once, giving 143 pieces. Those already listed above are
    // thereby drawn more often.
    for (int c = 1; c < 128; ++c)
        pieces.emplace_back(1, static_cast<char>(c));
    expectKeysOrderAsTexts(randomTexts(pieces, 2412, 2000), appendAsciiSortKey,
        [](const std::string& a, const std::string& b) { return compareCatalogueTexts(a, b); });
}

TEST(TextCollation, SortKeysRefuseWhatTheyCannotOrderLikeTheCollation)
{
    TextSortKeyMaker maker;
    // A refusal must leave the key as it was. In the first text valid characters precede the
    // broken byte, so a partly written key would show.
    std::string key = "kept";
    EXPECT_FALSE(maker.append("broken \xc3", key)); // not UTF-8
    EXPECT_FALSE(appendAsciiSortKey("\xc3\xa4rger", key));
    EXPECT_EQ(key, "kept");
    // An empty text is accepted but adds no bytes, so only the return value tells it from a
    // refusal. Its empty key sorts first, as the empty text does in kAscending.
    EXPECT_TRUE(appendAsciiSortKey("", key));
    EXPECT_EQ(key, "kept");
}

} // namespace
} // namespace sdx::catalogue
