/*
 * Shows a recordset in a table view addressed like a classic grid: row 0 is the header, data rows
 * are numbered from 1, and columns before a chosen first column stay empty. FlexGridModel maps
 * those 1-based rows onto model rows, reads cell text from the recordset, and keeps a tick per
 * row, shown as an icon in one check column, and a highlight colour per row. FlexGrid owns the
 * model and keeps column widths in twips, with -1 for a width never set. It can lay a second view
 * of the same model and selection over its left edge, so fixed columns stay put while the rest
 * scrolls sideways. When the current cell moves, the row being left is reported before the row
 * entered.
 */
#include "platform/ui/flex_grid.h"

#include "platform/ui/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace ui {

// The table is flat: only the invisible root has rows, and the count is the data rows without the
// header row.
int FlexGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataRows;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

// Model rows are 0-based and the grid's rows are 1-based, so each lookup adds 1: model row 0 is
// grid row 1.
QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row() + 1, index.column());
    case Qt::DecorationRole:
        if (index.column() != m_checkColumn)
            return {};
        return ticked(index.row() + 1) ? m_ticked : m_unticked;
    // A coloured row is drawn in the palette's selection colours, so it looks selected whether or
    // not it is.
    case Qt::BackgroundRole:
        return rowColoured(index.row() + 1) ? QVariant(QPalette().brush(QPalette::Highlight))
                                            : QVariant();
    case Qt::ForegroundRole:
        return rowColoured(index.row() + 1) ? QVariant(QPalette().brush(QPalette::HighlightedText))
                                            : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() < int(m_alignments.size())
                   ? QVariant(int(m_alignments[std::size_t(index.column())] | Qt::AlignVCenter))
                   : QVariant();
    default:
        return {};
    }
}

// Columns past the format string's headers get an empty title instead of the view's default
// numbering, and vertical headers get nothing.
QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < m_headers.size() ? m_headers[section] : QString();
    if (role == Qt::TextAlignmentRole && section < int(m_alignments.size()))
        return int(m_alignments[std::size_t(section)] | Qt::AlignVCenter);
    return {};
}

// Data and shape are replaced together, every tick is cleared and no row stays coloured.
void FlexGridModel::reset(db::Recordset rows, int firstColumn, int dataRows, int columns) {
    beginResetModel();
    m_rows = std::move(rows);
    m_firstColumn = firstColumn;
    m_dataRows = dataRows;
    m_columns = columns;
    m_ticks.assign(std::size_t(m_dataRows), false);
    m_coloured.clear();
    endResetModel();
}

// Unlike reset, ticks are kept for the rows that remain and added rows start unticked. Negative
// sizes become zero.
void FlexGridModel::setShape(int dataRows, int columns) {
    beginResetModel();
    m_dataRows = std::max(0, dataRows);
    m_columns = std::max(0, columns);
    m_ticks.resize(std::size_t(m_dataRows));
    m_coloured.clear();
    endResetModel();
}

// The data is dropped but the shape is kept, so text() returns empty strings for every cell until
// the next bind.
void FlexGridModel::clearCells() {
    beginResetModel();
    m_rows = db::Recordset();
    m_ticks.assign(std::size_t(m_dataRows), false);
    m_coloured.clear();
    endResetModel();
}

// The colour vector is sized only when a row is first coloured. An unchanged row returns early, so
// nothing is resized or repainted.
void FlexGridModel::setRowColoured(int row, bool coloured) {
    const int r = row - 1;
    if (r < 0 || r >= m_dataRows || rowColoured(row) == coloured)
        return;
    m_coloured.resize(std::size_t(m_dataRows));
    m_coloured[std::size_t(r)] = coloured;
    emit dataChanged(index(r, 0), index(r, m_columns - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool FlexGridModel::rowColoured(int row) const {
    const auto r = std::size_t(row - 1);
    return row >= 1 && r < m_coloured.size() && m_coloured[r];
}

QString FlexGridModel::text(int row, int column) const {
    const int r = row - 1;
    if (r < 0 || r >= m_dataRows || column < 0 || column >= m_columns)
        return {};
    // Columns left of m_firstColumn show nothing: with firstColumn 1, grid column 3 reads field 2.
    // A recordset shorter than the shape, or none after clearCells, also gives empty text.
    const int field = column - m_firstColumn;
    if (field < 0 || field >= m_rows.fieldCount() || r >= m_rows.recordCount())
        return {};
    return m_rows.value(r, field).toString();
}

bool FlexGridModel::ticked(int row) const {
    const auto r = std::size_t(row - 1);
    return row >= 1 && r < m_ticks.size() && m_ticks[r];
}

// Rows outside the data rows are ignored, and only the check-column cell of the row is repainted.
void FlexGridModel::setTicked(int row, bool on) {
    if (row < 1 || row > m_dataRows)
        return;
    m_ticks[std::size_t(row - 1)] = on;
    showTicks(row, row);
}

// Clears ticks from this row to the last one. A start below 1 is taken as 1, and a start past the
// last row does nothing.
void FlexGridModel::untickFrom(int fromRow) {
    fromRow = std::max(1, fromRow);
    if (fromRow > m_dataRows)
        return;
    std::fill(m_ticks.begin() + (fromRow - 1), m_ticks.end(), false);
    showTicks(fromRow, m_dataRows);
}

bool FlexGridModel::anyTicked() const {
    return std::find(m_ticks.begin(), m_ticks.end(), true) != m_ticks.end();
}

// There is nothing to repaint unless a check column lies within the column range; setCheckColumn
// itself repaints nothing.
void FlexGridModel::showTicks(int first, int last) {
    if (m_checkColumn >= 0 && m_checkColumn < m_columns)
        emit dataChanged(index(first - 1, m_checkColumn), index(last - 1, m_checkColumn),
                         {Qt::DecorationRole});
}

void FlexGridModel::setCheckColumn(int column, QIcon ticked, QIcon unticked) {
    m_checkColumn = column;
    m_ticked = std::move(ticked);
    m_unticked = std::move(unticked);
}

void FlexGridModel::setHeaders(QStringList headers, std::vector<Qt::Alignment> alignments) {
    m_headers = std::move(headers);
    m_alignments = std::move(alignments);
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, m_columns - 1));
}

// Selection is by whole row, one row at a time, and read-only. The highlight starts off, so the
// selection is not visible until setHighlight(true).
FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent) {
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are a little taller than the font. The fixed view copies this height so its rows line
    // up with the grid's.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setHighlight(false);
}

// The count includes the header row: setRows(5) gives 4 data rows, and 0 or 1 give none.
void FlexGrid::setRows(int rows) {
    m_model.setShape(std::max(0, rows - 1), cols());
}

void FlexGrid::setCols(int count) {
    // Widths first: views may set widths while the model resets.
    m_widths.resize(std::size_t(std::max(0, count)), -1);
    m_model.setShape(m_model.rowCount(), count);
}

// Each '|'-separated segment is a header, and a leading '<', '>' or '^' sets left, right or centre
// alignment and is dropped. "Drug|>Qty|^Unit" gives Drug left, Qty right and Unit centred.
void FlexGrid::setFormatString(const QString& format) {
    QStringList headers;
    std::vector<Qt::Alignment> alignments;
    for (QString segment : format.split(QLatin1Char('|'))) {
        Qt::Alignment alignment = Qt::AlignLeft;
        if (segment.startsWith(QLatin1Char('<')) || segment.startsWith(QLatin1Char('>')) ||
            segment.startsWith(QLatin1Char('^'))) {
            alignment = segment[0] == QLatin1Char('>')   ? Qt::AlignRight
                        : segment[0] == QLatin1Char('^') ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
            segment.remove(0, 1);
        }
        headers << segment;
        alignments.push_back(alignment);
    }
    // A format string can add columns but never removes any.
    if (int(headers.size()) > cols())
        setCols(int(headers.size()));
    m_model.setHeaders(headers, alignments);
}

// The grid grows to hold every field from firstColumn on: 3 columns, firstColumn 1 and 4 fields
// give 5. A non-empty result makes row 1 current, which emits enterCell.
void FlexGrid::bind(db::Recordset rows, int firstColumn) {
    const int records = rows.recordCount();
    const int columns = std::max(cols(), firstColumn + rows.fieldCount());
    m_widths.resize(std::size_t(columns), -1);
    m_model.reset(std::move(rows), firstColumn, records, columns);
    if (records > 0)
        setRow(1);
}

void FlexGrid::clearCells() {
    m_model.clearCells();
}

QString FlexGrid::textMatrix(int row, int col) const {
    return m_model.text(row, col);
}

// Returns 0 outside the check column or the data rows, 1 for a ticked row and 2 for an unticked
// one.
int FlexGrid::cellPicture(int row, int col) const {
    if (col != m_model.checkColumn() || row < 1 || row >= rows())
        return 0;
    return isTicked(row) ? 1 : 2;
}

void FlexGrid::setCheckColumn(int col, QIcon ticked, QIcon unticked) {
    m_model.setCheckColumn(col, std::move(ticked), std::move(unticked));
}

void FlexGrid::setTicked(int row, bool ticked) {
    m_model.setTicked(row, ticked);
}

void FlexGrid::untickFrom(int fromRow) {
    m_model.untickFrom(fromRow);
}

// A width set in twips is returned as set, even 0 for a hidden column. A width never set (-1) is
// worked out from the view's current pixel width.
int FlexGrid::colWidth(int col) const {
    if (col < 0 || col >= int(m_widths.size()))
        return 0;
    const int twips = m_widths[std::size_t(col)];
    return twips >= 0 ? twips : pixelsToTwipsX(columnWidth(col), this);
}

// Zero or less hides the column without changing its pixel width. The value is still stored, so
// colWidth reports it.
void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols())
        return;
    m_widths[std::size_t(col)] = twips;
    setColumnHidden(col, twips <= 0);
    if (twips > 0)
        setColumnWidth(col, twipsToPixelsX(twips, this));
}

int FlexGrid::widthTwips() const {
    return pixelsToTwipsX(viewport()->width(), this);
}

// m_leavingRow is non-zero only while leaveCell is being emitted, so its handlers see the old row.
// Otherwise the result is the 1-based current row, or 0 without a current cell.
int FlexGrid::row() const {
    if (m_leavingRow > 0)
        return m_leavingRow;
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

int FlexGrid::col() const {
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

// Keeps the current column, or uses column 0 when there is none.
void FlexGrid::setRow(int row) {
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model.index(row - 1, column));
}

void FlexGrid::setCol(int col) {
    const int r = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(m_model.index(r, col));
}

// The overlay is made on the first call and then kept; 0 fixed columns hides it through
// placeFixedView.
void FlexGrid::setFixedCols(int cols) {
    if (!m_fixed)
        createFixedView();
    m_fixedCols = cols;
    // Sideways by pixels, so that no cell stays half under the fixed columns.
    setHorizontalScrollMode(cols > 0 ? ScrollPerPixel : ScrollPerItem);
    showFixedColumns();
}

// The fixed columns' view: the grid's rows, selection, row heights and
// vertical scrolling, without scroll bars or focus of its own; a press on it
// is the grid's.
void FlexGrid::createFixedView() {
    m_fixed = new QTableView(this);
    m_fixed->setObjectName(objectName() + QStringLiteral("Fixed"));
    m_fixed->setModel(&m_model);
    // Sharing the selection model keeps the current row and the selection the same in both views.
    m_fixed->setSelectionModel(selectionModel());
    m_fixed->setSelectionBehavior(selectionBehavior());
    m_fixed->setSelectionMode(selectionMode());
    m_fixed->setEditTriggers(editTriggers());
    m_fixed->setWordWrap(false);
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->verticalHeader()->hide();
    m_fixed->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_fixed->horizontalHeader()->setHighlightSections(false);
    m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Places the overlay above the viewport, so it covers the columns that scroll beneath it.
    viewport()->stackUnder(m_fixed);
    // Each scroll bar follows the other. setValue emits nothing for an unchanged value, so the
    // pair settles after one round.
    connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(),
            &QScrollBar::setValue);
    // A resized fixed column is copied to the overlay; resizing a column past the fixed ones
    // leaves the overlay as it is.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column < m_fixedCols)
            showFixedColumns();
    });
    // After a reset the column count or the hidden columns may differ, so the overlay's columns
    // are worked out again.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &FlexGrid::showFixedColumns);
    // The overlay takes no focus, so a press on it records its column and hands focus to the grid.
    connect(m_fixed, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        m_mouseCol = index.column();
        setFocus(Qt::MouseFocusReason);
    });
    connect(m_fixed, &QAbstractItemView::clicked, this, &FlexGrid::gridClicked);
}

// The overlay shows only the fixed columns that the grid itself shows, at the grid's widths; every
// other column is hidden in it.
void FlexGrid::showFixedColumns() {
    for (int column = 0; column < cols(); ++column) {
        const bool fixed = column < m_fixedCols && !isColumnHidden(column);
        m_fixed->setColumnHidden(column, !fixed);
        if (fixed)
            m_fixed->setColumnWidth(column, columnWidth(column));
    }
    placeFixedView();
}

void FlexGrid::placeFixedView() {
    const int width = fixedWidth();
    m_fixed->setVisible(width > 0);
    // The overlay's header is as tall as the grid's, so its rows sit exactly on the grid's rows.
    m_fixed->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_fixed->setGeometry(frameWidth(), frameWidth(), width,
                         horizontalHeader()->height() + viewport()->height());
}

int FlexGrid::fixedWidth() const {
    int width = 0;
    for (int column = 0; column < std::min(m_fixedCols, cols()); ++column)
        if (!isColumnHidden(column))
            width += columnWidth(column);
    return width;
}

// A cell of the fixed columns is always in sight; any other is brought out
// from under them.
void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Remembered so that a cell in a fixed column, which the overlay already shows, does not
    // scroll the grid sideways.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (m_fixedCols == 0 || !index.isValid())
        return;
    if (index.column() < m_fixedCols) {
        horizontalScrollBar()->setValue(across);
        return;
    }
    // Per-pixel scrolling makes the bar's value pixels: with a fixed width of 200 and the cell's
    // left edge at 150, the bar moves back by 50.
    const int covered = fixedWidth() - visualRect(index).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

// Any change to the header or viewport geometry moves and resizes the overlay with it.
void FlexGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (m_fixed)
        placeFixedView();
}

void FlexGrid::setRedraw(bool on) {
    setUpdatesEnabled(on);
}

// Turned off, the selection colours equal the plain background and text, so the current row looks
// unselected. The current row's own colouring follows the same switch.
void FlexGrid::setHighlight(bool on) {
    QPalette p = palette();
    const QPalette system;
    p.setColor(QPalette::Highlight,
               on ? system.color(QPalette::Highlight) : system.color(QPalette::Base));
    p.setColor(QPalette::HighlightedText,
               on ? system.color(QPalette::HighlightedText) : system.color(QPalette::Text));
    setPalette(p);
    m_model.setRowColoured(row(), on);
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    // columnAt gives -1 when the press lands right of the last column.
    m_mouseCol = columnAt(event->position().toPoint().x());
    QTableView::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Only a release over a cell counts as a click; clicks on the overlay reach gridClicked
    // through the overlay's own signal.
    if (indexAt(event->position().toPoint()).isValid())
        emit gridClicked();
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    // Every key is reported first. Space stops there, and the view never acts on it.
    emit gridKeyDown(event->key());
    if (event->key() != Qt::Key_Space)
        QTableView::keyPressEvent(event);
}

void FlexGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Gaining focus also counts as entering the cell, even when the current cell has not changed.
    emit enterCell();
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While the cell is left, the grid still names the row being left.
    if (previous.isValid()) {
        m_leavingRow = previous.row() + 1;
        emit leaveCell();
        m_leavingRow = 0;
    }
    if (current.isValid())
        emit enterCell();
}

} // namespace ui
