// Every symbol the app writes in its texts has a glyph in some installed font, so none is drawn
// as an empty box: the symbols are collected from the string literals of the sources and the
// texts of the packaged data.

#include "ui/ui_kit.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QString kSourceDir = QStringLiteral(ZORVEL_SOURCE_DIR);

// Where a symbol was first seen, for the failure message.
using Symbols = QMap<char32_t, QString>;

// A character that needs a glyph of its own and is no letter: marks, format controls (the
// emoji variation selector, joiners) and spaces are drawn with their neighbours or not at all.
bool needs_own_glyph(char32_t code)
{
    if (code < 0x80 || QChar::isLetter(code) || QChar::isSpace(code))
        return false;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

void collect(const QString &text, const QString &where, Symbols &into)
{
    for (const char32_t code : text.toUcs4()) {
        if (needs_own_glyph(code) && !into.contains(code))
            into.insert(code, where);
    }
}

// The text of one C++ string literal body, with \u, \U and \x escapes read as the compiler does.
QString literal_text(const QString &body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c != u'\\' || i + 1 >= body.size()) {
            out.append(c);
            continue;
        }
        const QChar kind = body.at(++i);
        const int digits = kind == u'u' ? 4 : kind == u'U' ? 8 : 0;
        if (digits && i + digits < body.size()) {
            bool ok = false;
            const uint code = body.mid(i + 1, digits).toUInt(&ok, 16);
            if (ok) {
                const char32_t one = code;
                out.append(QString::fromUcs4(&one, 1));
                i += digits;
                continue;
            }
        }
        out.append(kind); // a simple escape stands for an ASCII character, which needs no check
    }
    return out;
}

Symbols symbols_of_sources()
{
    Symbols found;
    static const QRegularExpression literal(QStringLiteral("\"((?:\\\\.|[^\"\\\\\\n])*)\""));
    static const QRegularExpression line_comment(QStringLiteral("^\\s*//.*$"), QRegularExpression::MultilineOption);
    QDirIterator it(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        text.remove(line_comment); // comments are not shown
        const QString where = path.mid(kSourceDir.size() + 1);
        for (auto match = literal.globalMatch(text); match.hasNext();)
            collect(literal_text(match.next().captured(1)), where, found);
    }
    return found;
}

void collect_json(const QJsonValue &value, const QString &where, Symbols &into)
{
    if (value.isString()) {
        collect(value.toString(), where, into);
    } else if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray())
            collect_json(entry, where, into);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collect_json(it.value(), where, into);
    }
}

Symbols symbols_of_data()
{
    Symbols found;
    QDirIterator it(kSourceDir + QStringLiteral("/data"), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            collect_json(QJsonDocument::fromJson(file.readAll()).object(), path.mid(kSourceDir.size() + 1), found);
    }
    return found;
}

} // namespace

class TestKitGlyphs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void every_symbol_has_a_glyph_data();
    void every_symbol_has_a_glyph();
    // ZORVEL_PICTURES_DIR=<dir>: every symbol drawn in the kit's font, for a reader to look at.
    void picture();

private:
    QList<QRawFont> fonts_;
};

void TestKitGlyphs::initTestCase()
{
    for (const QString &family : QFontDatabase::families()) {
        for (const QString &style : QFontDatabase::styles(family)) {
            const QRawFont raw = QRawFont::fromFont(QFontDatabase::font(family, style, 16));
            if (raw.isValid())
                fonts_.append(raw);
        }
    }
    QVERIFY2(!fonts_.isEmpty(), "no font is installed");
}

void TestKitGlyphs::every_symbol_has_a_glyph_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("where");
    Symbols symbols = symbols_of_sources();
    const Symbols data = symbols_of_data();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!symbols.contains(it.key()))
            symbols.insert(it.key(), it.value());
    }
    // The texts hold these at least: the check would be empty if the scan found nothing.
    QVERIFY(symbols.contains(U'—'));
    QVERIFY(symbols.contains(U'⏳'));
    for (auto it = symbols.begin(); it != symbols.end(); ++it)
        QTest::addRow("U+%04X %s", uint(it.key()), qPrintable(QString::fromUcs4(&it.key(), 1)))
            << uint(it.key()) << it.value();
}

void TestKitGlyphs::every_symbol_has_a_glyph()
{
    QFETCH(uint, code);
    QFETCH(QString, where);
    const bool drawn = std::any_of(fonts_.begin(), fonts_.end(),
                                   [code](const QRawFont &font) { return font.supportsCharacter(char32_t(code)); });
    const QString hex = QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    QVERIFY2(drawn, qPrintable(QStringLiteral("no installed font draws U+%1 (first in %2)").arg(hex, where)));
}

void TestKitGlyphs::picture()
{
    const QString folder = qEnvironmentVariable("ZORVEL_PICTURES_DIR");
    if (folder.isEmpty())
        QSKIP("set ZORVEL_PICTURES_DIR to write the picture");
    Symbols symbols = symbols_of_sources();
    const Symbols data = symbols_of_data();
    for (auto it = data.begin(); it != data.end(); ++it)
        symbols.insert(it.key(), it.value());
    QString text;
    int column = 0;
    for (auto it = symbols.begin(); it != symbols.end(); ++it) {
        text += QString::fromUcs4(&it.key(), 1) + QLatin1Char(' ');
        if (++column % 16 == 0)
            text += QLatin1Char('\n');
    }
    QLabel label(text);
    label.setFont(UIKit::font(UIKit::TITLE_FONT_SIZE));
    label.setMargin(12);
    label.adjustSize();
    QVERIFY(label.grab().save(folder + QStringLiteral("/kit_glyphs.png")));
}

QTEST_MAIN(TestKitGlyphs)
#include "tst_kit_glyphs.moc"
