/*
 * Builds the values that name matching binds: folded text, LIKE patterns that find a key anywhere
 * in a name, and Null for empty text. containsPattern folds the key before escaping it, so its
 * pattern matches columns that hold folded text.
 */
#include "platform/db/text_match.h"

namespace db {

QString foldText(const QString& text) {
    // The text is composed before folding and again after it, because case folding can leave
    // decomposed sequences.
    const QString folded = text.normalized(QString::NormalizationForm_C)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_C);
    // A bound null would store NULL: empty text folds to empty text.
    return folded.isNull() ? QStringLiteral("") : folded;
}

QString containsPattern(const QString& key) {
    return containsLiterally(foldText(key));
}

QString containsLiterally(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        // Example: "5%_x" becomes "%5\%\_x%".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

QVariant nullIfEmpty(const QString& text) {
    // Both an empty and a null string give an invalid QVariant.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace db
