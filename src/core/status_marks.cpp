/*
 * Shows a formulary status on tree nodes as a marked picture and a tooltip. The status is stored
 * as the node's mark, so shown() reads it back. This lets showDrug check a generic name's node
 * before choosing between that status and the drug's own.
 */
#include "core/status_marks.h"

#include "core/artwork.h"
#include "platform/ui/keyed_tree.h"

namespace status_marks {

using database::formulary_status::Status;

namespace {

// The marks follow the statuses one for one.
artwork::TreeMark markOf(Status status) {
    return artwork::TreeMark(quint8(status));
}

} // namespace

void setUp(ui::KeyedTree& tree) {
    // Formulary gets no marked list, since it shows no mark.
    for (Status status :
         {Status::Restricted, Status::NonFormulary, Status::UnderReview, Status::Withdrawn})
        tree.setMarkedImageList(quint8(status), artwork::markedTreeImages(markOf(status)));
}

void show(QTreeWidgetItem* node, Status status, const QString& restriction, bool fromGenericName) {
    // The mark is set even for Formulary, so shown() afterwards returns Formulary rather than an
    // earlier status.
    ui::KeyedTree::setMark(node, quint8(status));
    if (status == Status::Formulary) {
        // The tooltip is cleared only when one is set, leaving unmarked nodes untouched.
        if (!node->toolTip(0).isEmpty())
            node->setToolTip(0, {});
        return;
    }
    node->setToolTip(0,
                     database::formulary_status::shownText(status, restriction, fromGenericName));
}

Status shown(const QTreeWidgetItem* node) {
    return Status(ui::KeyedTree::markOf(node));
}

void showDrug(QTreeWidgetItem* drug, const QTreeWidgetItem* genericName, Status status,
              const QString& restriction) {
    // When genericName is null, or passesToDrugs rejects its shown status, the drug shows its own
    // status. Otherwise it shows the generic name's status with an empty restriction and
    // fromGenericName set. In that case the drug's own status and restriction are ignored.
    if (genericName && database::formulary_status::passesToDrugs(shown(genericName)))
        show(drug, shown(genericName), {}, true);
    else
        show(drug, status, restriction);
}

} // namespace status_marks
