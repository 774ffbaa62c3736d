#pragma once

#include "platform/db/connection.h"

// What Find looks for besides names: the stock item's code and the generic
// name's ATC codes, each in a statement of its own, and the list that
// combines them with the name search (For_SearchNodeList).
namespace database {

// The drugs in the tree whose stock item code contains the text (letters
// A-Z without regard to case, '%' and '_' literally), with ItemName,
// ParentName, Node_Key and itemid, ordered by folded name, then key.
db::Recordset For_SearchItemCode(db::Connection& connection, const QString& searchText);

// The generic names in the tree with an ATC code that begins with the text
// ("N02" finds N02, N02BE01 and every other code under it; letter case
// aside), with ItemName, ParentName, Node_Key and atc_code, one row a code,
// ordered by folded name, key and code. None for a text that cannot begin
// a code.
db::Recordset For_SearchAtcCode(db::Connection& connection, const QString& searchText);

// What Find lists: every entry whose name contains the text, whose stock
// item code contains it or whose ATC code begins with it, once each,
// ordered by folded name, then key. Besides ItemName, ParentName and
// Node_Key, MatchedBy names what matched ("Name", "Item code GEN0000012",
// "ATC code N02BE01, N02BE51", several joined by "; ") and FormularyStatus
// the status as the tree's tooltip names it (empty on the formulary). An
// empty text finds nothing.
db::Recordset For_FindEntries(db::Connection& connection, const QString& searchText);

} // namespace database
