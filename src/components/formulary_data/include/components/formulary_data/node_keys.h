#pragma once

#include <QString>
#include <optional>

// The keys of the formulary tree's nodes, in the tree control and in the
// stored formulary alike: the root is "_0", a node under the root "_" and a
// number, any deeper node its parent's key, "." and a number. A key says
// nothing of the node's kind, which is stored beside it.
namespace formulary_data {

inline const QString RootKey = QStringLiteral("_0");

// The key of the child numbered n under the parent ("_3" under "_0", "_3.1" under "_3").
QString childKey(const QString& parentKey, qint64 number);

// The child number of a key when it is a well-formed child key of the parent:
// digits only, without leading zeros.
std::optional<qint64> childNumber(const QString& parentKey, const QString& key);

} // namespace formulary_data
