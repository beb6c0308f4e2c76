/*
 * Shows the question bank in two pages: a banded grid listing all rows, and a form with one
 * question's fields. Both pages work over one table model and one navigation built on the data
 * module's question query. Bands and column options need the model's columns, so they are applied
 * on the model's reset, and again if the columns already exist at construction. A single instance
 * kept in `FormVastorOtazky` is created once and then re-docked into whatever host asks for it.
 * Ctrl+D and Ctrl+E in a grid editor hand the cell to the data module's column-copy routine
 * through `GridCellCopy`, which walks the grid's shown rows.
 */
#include "trainer/vastor_otazky_form.h"

#include "platform/core/dialogs.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/dataset_navigation.h"
#include "platform/widgets/display_text.h"
#include "platform/widgets/page_control.h"
#include "trainer/subform_docking.h"
#include "trainer/vastor_data_main.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace zeq {

// Cleared by the destructor only while it still points at the instance being destroyed.
TFormVastorOtazky* FormVastorOtazky = nullptr;

namespace {

// Demangles a type name for error messages. `__cxa_demangle` allocates with malloc, hence
// `std::free` as deleter. A non-zero status or null result falls back to the raw mangled name.
QString className(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

// The `\r\n` sequences split captions over two lines.
const QString kSpracovalCaption = QStringLiteral("autor/autori\r\nodpovede");
const QString kPopisCaption = QStringLiteral("popis, text zo zákona, \r\nMN, DMN alebo ML");

} // namespace

TFormVastorOtazky::TFormVastorOtazky(TDataModuleVastorixMain& dataModule, QWidget* owner, QWidget* parent)
    : QWidget(parent), dm_(dataModule), owner_(owner) {
    setObjectName(QStringLiteral("FormVastorOtazky"));
    setWindowTitle(QStringLiteral("otázky pre dorvinka"));

    // The grid and the detail editors share this model and navigation, so both pages show the same
    // data.
    bankModel = new DatasetTableModel(&dm_.fdpqryzeqotazky, this);
    bankNavigation = new DatasetNavigation(&dm_.fdpqryzeqotazky, this);

    pgcMain = new PageControl(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    cxtbsht1 =
        pgcMain->page(pgcMain->addPage(QStringLiteral("cxtbsht1"), QStringLiteral("zoznam\r\notázok")));
    cxtbsht2 =
        pgcMain->page(pgcMain->addPage(QStringLiteral("cxtbsht2"), QStringLiteral("detaily\r\notázky")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcMain);

    // Page 1: the banded grid.
    cxgrdOtazky = new BandedGrid(cxtbsht1);
    cxgrdOtazky->setObjectName(QStringLiteral("cxgrdOtazky"));
    // Alias of the grid itself, not a separate view object.
    cxgrdbndtblvwOtazky = cxgrdOtazky;
    auto* page1 = new QVBoxLayout(cxtbsht1);
    page1->setContentsMargins(0, 0, 0, 0);
    page1->addWidget(cxgrdOtazky);
    cxgrdOtazky->setModel(bankModel);
    cxgrdOtazky->setDataNavigation(bankNavigation);
    cxgrdOtazky->setFilterRowText(QStringLiteral("filter"));
    cxgrdOtazky->setFilterRowVisible(true);
    cxgrdOtazky->setFooterVisible(true);
    cxgrdOtazky->setRowIndicatorVisible(true);
    cxgrdOtazky->setAlternatingRows(true);
    cxgrdOtazky->setRowHeight(54);
    cxgrdOtazky->setEmptyText(QStringLiteral("žiadne údaje"));
    cxgrdOtazky->setBandColors(QColor(255, 255, 225), Qt::black);
    DataNavigator* gridNavigator = cxgrdOtazky->navigator();
    gridNavigator->setButtons(DataNavigator::kMoveButtons | DataNavigator::Edit | DataNavigator::Post |
                              DataNavigator::Cancel | DataNavigator::Refresh | DataNavigator::SaveBookmark |
                              DataNavigator::GotoBookmark | DataNavigator::Filter);
    gridNavigator->setInfoFormat(QStringLiteral("[RecordIndex] / [RecordCount]"));
    cxgrdOtazky->setNavigatorVisible(true);
    // The handler returns true when it consumed the key; false lets the grid process it normally.
    cxgrdOtazky->setEditKeyHandler([this](int row, int column, QWidget* editor, QKeyEvent* key) {
        return cxgrdbndtblvwOtazkyEditKeyPress(row, column, editor, key);
    });
    // Reset is where the columns become known; `applyColumns` also rebinds the detail editors on
    // every reset.
    connect(bankModel, &QAbstractItemModel::modelReset, this, &TFormVastorOtazky::applyColumns);

    // Page 2: one question in detail.
    auto* scroll = new QScrollArea(cxtbsht2);
    scroll->setWidgetResizable(true);
    auto* detail = new QWidget(scroll);
    auto* form = new QFormLayout(detail);
    const auto add = [&](QWidget* editor, const char* name, const QString& caption) {
        editor->setObjectName(QLatin1String(name));
        form->addRow(new QLabel(displayText(caption), detail), editor);
    };
    // Height fits the given number of text lines plus a 12-pixel margin; e.g. a line spacing of 16
    // and lines = 2 give 44 pixels.
    const auto memo = [&](int lines) {
        auto* m = new DataMemo(detail);
        m->setMinimumHeight(m->fontMetrics().lineSpacing() * lines + 12);
        return m;
    };
    // Editors are created unbound; `bindFields`, called from `applyColumns`, attaches them to
    // their columns.
    add(cxdbspndtPORCISLO = new DataEdit(detail), "cxdbspndtPORCISLO", QStringLiteral("por.číslo\r\notázky"));
    add(cxdbtxtdtOTAZKA = memo(2), "cxdbtxtdtOTAZKA", QStringLiteral("text otázky"));
    add(cxdbtxtdtODPOVED1SPRAVNA = memo(2), "cxdbtxtdtODPOVED1SPRAVNA",
        QStringLiteral("odpoveď č.1\r\nsprávna"));
    add(cxdbtxtdtODPOVED2 = memo(2), "cxdbtxtdtODPOVED2", QStringLiteral("odpoveď č.2"));
    add(cxdbtxtdtODPOVED3 = memo(2), "cxdbtxtdtODPOVED3", QStringLiteral("odpoveď č.3"));
    add(cxdbtxtdtODPOVED4 = memo(2), "cxdbtxtdtODPOVED4", QStringLiteral("odpoveď č.4"));
    add(cxdbmPOPIS = memo(4), "cxdbmPOPIS", kPopisCaption);
    add(cxdbmPOZNAMKA = memo(3), "cxdbmPOZNAMKA", QStringLiteral("poznámka"));
    cxdbmPOPIS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxdbmPOZNAMKA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    add(cxdbtxtdtSPRACOVAL = new DataEdit(detail), "cxdbtxtdtSPRACOVAL",
        QStringLiteral("autor/autori\r\nodpoveď"));
    add(cxdbdtdtDATUM = new DataEdit(detail), "cxdbdtdtDATUM", QStringLiteral("dátum\r\nposl.zmeny"));
    add(cxdbmSKUPINA = new DataEdit(detail), "cxdbmSKUPINA", QStringLiteral("skupina\r\notázok"));
    add(cxdbspndtPOCETNOST = new DataEdit(detail), "cxdbspndtPOCETNOST",
        QStringLiteral("početnosť\r\nvýberu"));
    cxnvgtr11 = new DataNavigator(detail);
    cxnvgtr11->setObjectName(QStringLiteral("cxnvgtr11"));
    // This navigator drives the grid's view navigation rather than `bankNavigation`, so on the
    // detail page it steps through records in the grid's shown order.
    cxnvgtr11->setNavigation(cxgrdOtazky->viewNavigation());
    cxnvgtr11->setButtons(DataNavigator::kMoveButtons | DataNavigator::Edit | DataNavigator::Post |
                          DataNavigator::Cancel | DataNavigator::Refresh | DataNavigator::SaveBookmark |
                          DataNavigator::GotoBookmark | DataNavigator::Filter);
    cxnvgtr11->setInfoFormat(QStringLiteral("[RecordIndex] / [RecordCount]"));
    form->addRow(cxnvgtr11);
    scroll->setWidget(detail);
    auto* page2 = new QVBoxLayout(cxtbsht2);
    page2->setContentsMargins(0, 0, 0, 0);
    page2->addWidget(scroll);

    // Covers a dataset that is already open, where no later reset would arrive. With zero columns
    // only the binding step runs.
    applyColumns();
}

TFormVastorOtazky::~TFormVastorOtazky() {
    if (FormVastorOtazky == this)
        FormVastorOtazky = nullptr;
}

TFormVastorOtazky* TFormVastorOtazky::CreateAsSubform(QWidget* owner, QWidget* host) {
    // Throws `std::logic_error` when the global data module has not been created.
    if (!DataModuleVastorixMain)
        throw std::logic_error("the data module does not exist");
    auto* form = new TFormVastorOtazky(*DataModuleVastorixMain, owner);
    form->OpenAsSubform(owner, host);
    return form;
}

// Stores the new owner before docking, so each re-dock records who requested it.
void TFormVastorOtazky::OpenAsSubform(QWidget* owner, QWidget* host) {
    owner_ = owner;
    dockSubform(this, host);
}

// The first call creates and docks the form; later calls re-dock the same instance, so its grid
// state carries over between hosts.
TFormVastorOtazky* dockFormVastorOtazky(QWidget* owner, QWidget* host) {
    if (!FormVastorOtazky)
        FormVastorOtazky = TFormVastorOtazky::CreateAsSubform(owner, host);
    else
        FormVastorOtazky->OpenAsSubform(owner, host);
    return FormVastorOtazky;
}

// The bank's columns are known once the dataset has opened; bands and column options are set
// then, once (the statement, and so the columns, never change).
void TFormVastorOtazky::applyColumns() {
    bindFields();
    // With no columns yet, it returns without setting the flag, so the next reset retries. Once
    // set, bands are never added again, although `bindFields` above still runs.
    if (columnsApplied_ || bankModel->columnCount() == 0)
        return;
    columnsApplied_ = true;
    const auto col = [this](const char* field) { return bankModel->columnOf(QLatin1String(field)); };
    // Fields missing from the model are dropped, so a band never receives a negative column index.
    const auto cols = [&](std::initializer_list<const char*> fields) {
        QList<int> list;
        for (const char* f : fields)
            if (col(f) >= 0)
                list << col(f);
        return list;
    };
    BandedGrid* g = cxgrdOtazky;
    g->addBand(QStringLiteral("otázka"), cols({"PORCISLO", "SKUPINA", "OTAZKA"}));
    g->addBand(QStringLiteral("odpovede"), cols({"ODPOVED1SPRAVNA", "ODPOVED2", "ODPOVED3", "ODPOVED4"}));
    g->addBand(QStringLiteral("popis"), cols({"ZAKON", "MN", "DMN", "POPIS", "POZNAMKA", "SPRACOVAL"}));
    g->addBand(QStringLiteral("ostatné"), cols({"POCETNOST", "DATUM"}));
    // These three columns belong to the band "popis" but start hidden.
    for (const char* hidden : {"ZAKON", "MN", "DMN"})
        if (col(hidden) >= 0)
            g->setColumnHidden(col(hidden), true);
    for (const char* right : {"PORCISLO", "SKUPINA", "POCETNOST"})
        if (col(right) >= 0)
            g->setColumnAlignment(col(right), Qt::AlignRight | Qt::AlignVCenter);
    // The SKUPINA column is given the fixed value list A, B, C, D.
    if (col("SKUPINA") >= 0)
        g->setColumnValues(col("SKUPINA"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("D")});
    if (col("POPIS") >= 0)
        g->setColumnCaption(col("POPIS"), kPopisCaption);
    if (col("SPRACOVAL") >= 0)
        g->setColumnCaption(col("SPRACOVAL"), kSpracovalCaption);
}

// Pairs each detail editor with its field name and binds it to that field's current column.
void TFormVastorOtazky::bindFields() {
    const std::pair<QWidget*, const char*> fields[] = {
        {cxdbspndtPORCISLO, "PORCISLO"},
        {cxdbtxtdtOTAZKA, "OTAZKA"},
        {cxdbtxtdtODPOVED1SPRAVNA, "ODPOVED1SPRAVNA"},
        {cxdbtxtdtODPOVED2, "ODPOVED2"},
        {cxdbtxtdtODPOVED3, "ODPOVED3"},
        {cxdbtxtdtODPOVED4, "ODPOVED4"},
        {cxdbmPOPIS, "POPIS"},
        {cxdbmPOZNAMKA, "POZNAMKA"},
        {cxdbtxtdtSPRACOVAL, "SPRACOVAL"},
        {cxdbdtdtDATUM, "DATUM"},
        {cxdbmSKUPINA, "SKUPINA"},
        {cxdbspndtPOCETNOST, "POCETNOST"},
    };
    for (const auto& [widget, field] : fields) {
        const int column = bankModel->columnOf(QLatin1String(field));
        if (auto* m = qobject_cast<DataMemo*>(widget)) {
            // Rebinds only when the column or model changed, which happens after a reset that
            // moved columns; unchanged editors keep their binding. A widget of neither type is
            // skipped.
            if (m->link()->column() != column || m->link()->model() != bankModel)
                m->bind(bankModel, column, bankNavigation);
        } else if (auto* e = qobject_cast<DataEdit*>(widget)) {
            if (e->link()->column() != column || e->link()->model() != bankModel)
                e->bind(bankModel, column, bankNavigation);
        }
    }
}

bool TFormVastorOtazky::cxgrdbndtblvwOtazkyEditKeyPress(int sourceRow, int column, QWidget* editor,
                                                        QKeyEvent* key) {
    // Control characters 4 and 5 are the text of Ctrl+D and Ctrl+E, and the key codes cover
    // platforms that deliver the plain letter instead. Ctrl+D selects copy kind 0 and Ctrl+E kind
    // 1.
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    int typ = -1;
    if (key->text() == QChar(4) || (ctrl && key->key() == Qt::Key_D))
        typ = 0;
    else if (key->text() == QChar(5) || (ctrl && key->key() == Qt::Key_E))
        typ = 1;
    // Other keys return false and reach the grid's normal editing.
    if (typ < 0)
        return false;
    // Any exception is shown as a message with its demangled class and text and is not rethrown.
    // The key counts as handled even when the copy failed.
    try {
        GridCellCopy target(*cxgrdOtazky, sourceRow, editor);
        dm_.KopirujStlpec(target, column, typ);
    } catch (const std::exception& e) {
        dialogs().showMessage(QStringLiteral("Exception = ") + className(typeid(e)) + QStringLiteral("/") +
                              QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs().showMessage(QStringLiteral("Exception = unknown/"));
    }
    return true;
}

// ---- the grid as the copy routine sees it ------------------------------------------------------

GridCellCopy::GridCellCopy(BandedGrid& grid, int sourceRow, QWidget* editor) : grid_(grid), editor_(editor) {
    // Linear search for the shown row that displays `sourceRow`. If none matches, `shownRow_`
    // keeps its initial value.
    for (int i = 0; i < grid_.shownRowCount(); ++i)
        if (grid_.sourceRow(i) == sourceRow) {
            shownRow_ = i;
            break;
        }
}

// Moves stop at the ends instead of wrapping. With 5 shown rows and `shownRow_` at 4,
// `navigatorNext` leaves it at 4.
void GridCellCopy::navigatorPrior() {
    if (shownRow_ > 0)
        --shownRow_;
}

void GridCellCopy::navigatorNext() {
    if (shownRow_ >= 0 && shownRow_ + 1 < grid_.shownRowCount())
        ++shownRow_;
}

QString GridCellCopy::valueText(int column) const {
    // Reads the grid's view model at the shown row, so values follow the grid's filter and order
    // rather than the source model.
    QAbstractItemModel* m = grid_.viewModel();
    return m->index(shownRow_, column).data(Qt::DisplayRole).toString();
}

// The column argument is ignored; the text goes into the open editor, chosen by its widget type.
// Other widgets receive a "text" property, and a null editor is left alone.
void GridCellCopy::setEditValue(int, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(editor_))
        line->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(editor_))
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_))
        plain->setPlainText(text);
    else if (editor_)
        editor_->setProperty("text", text);
}

} // namespace zeq
