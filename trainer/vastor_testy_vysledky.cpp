// The test window's results pages: the list of tests with their points (page 0), the review of one
// test with the chosen and the correct answers coloured (page 1), and the bank question behind the
// reviewed row for editing (page 2).
#include "platform/core/event_guard.h"
#include "platform/dataset/dataset_table_model.h"
#include "platform/widgets/banded_grid.h"
#include "platform/widgets/data_field.h"
#include "platform/widgets/data_navigator.h"
#include "platform/widgets/dataset_navigation.h"
#include "platform/widgets/display_text.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/time_display.h"
#include "trainer/vastor_data_main.h"
#include "trainer/vastor_testy_form.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zeq {

namespace {

// Info text shared by the results list's navigator, cxnvgtr11 and the review grid's navigator; the
// navigators on page 2 use their own texts with the same two bracketed tokens.
constexpr auto kInfo = "[RecordIndex] / [RecordCount]";

// Binds a DataMemo or DataEdit to the named column of model. Other widget types are left alone. It
// skips the bind when the link already points at that model and column, so applyResultColumns can
// run on every model reset without rebinding unchanged fields.
void bindTo(QWidget* widget, DatasetTableModel* model, const char* field, RecordNavigation* navigation) {
    // Looked up on each call rather than once, because a reset can bring a different column set.
    const int column = model->columnOf(QLatin1String(field));
    if (auto* m = qobject_cast<DataMemo*>(widget)) {
        if (m->link()->column() != column || m->link()->model() != model)
            m->bind(model, column, navigation);
    } else if (auto* e = qobject_cast<DataEdit*>(widget)) {
        if (e->link()->column() != column || e->link()->model() != model)
            e->bind(model, column, navigation);
    }
}

// The results list shows a test's stored duration (start minus end, a negative day fraction) as
// its length [h]:mm:ss rather than as a date-time before the zero date. A test that was never
// ended still holds its creation time (a day number far above 1), shown as that date-time. A
// duration is stored as its negative day number; files written before that hold a duration under
// a day as the text of its time of day, which reads back positive. Either way it lies below 1.
class DurationColumnModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Stays -1 until applyResultColumns sets it to the CAS column of the results list. While it is
    // -1 no column matches, so every cell passes through unchanged.
    int durationColumn = -1;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == durationColumn) {
            // Reads the raw stored value rather than the display text, which would already be a
            // formatted date-time; the test below needs the bare day number.
            const QVariant raw = QIdentityProxyModel::data(index, DatasetTableModel::RawValueRole);
            bool ok = false;
            const double days = raw.toDouble(&ok);
            // A null or non-numeric value shows an empty cell.
            if (raw.isNull() || !ok)
                return {};
            // A creation time, a day number far above 1, keeps the base model's date-time display.
            if (days >= 1.0)
                return QIdentityProxyModel::data(index, role);
            // Below 1 is taken as a duration. For example a new file's -0.0625 and an old file's
            // positive 0.0625 both land here, each an hour and a half, and are formatted as a
            // length.
            return TimeDisplay::formatDuration(TimeDisplay::daysToMilliseconds(days));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// Builds pages 0 to 2 on the sheets cxtbshtVysledky, cxtbshtVysledkyDetail and
// cxtbshtVysledkyOtazka, and connects tmrVysledok. Those sheets and the timer must exist before
// this runs, since they become parents and a signal source here.
void TFormVastorTesty::buildResultsPages() {
    // Each dataset gets one table model and one navigation. The grid, navigators and field editors
    // on a page share them, so they all follow the same current row.
    vysledokModel = new DatasetTableModel(&dm_.fdpqryVysledok, this);
    vysledokNavigation = new DatasetNavigation(&dm_.fdpqryVysledok, this);
    testyModel = new DatasetTableModel(&dm_.fdpqryTesty, this);
    testyNavigation = new DatasetNavigation(&dm_.fdpqryTesty, this);
    zeqotazkyTestModel = new DatasetTableModel(&dm_.fdpqryzeqotazkyTest, this);
    zeqotazkyTestNavigation = new DatasetNavigation(&dm_.fdpqryzeqotazkyTest, this);

    // Page 0: all results.
    auto* page0 = new QVBoxLayout(cxtbshtVysledky);
    cxgrdOtazky = new BandedGrid(cxtbshtVysledky);
    cxgrdOtazky->setObjectName(QStringLiteral("cxgrdOtazky"));
    // The grid serves as its own view, so the two members name one object.
    cxgrdbndtblvwOtazky = cxgrdOtazky;
    // The duration proxy sits between the grid and vysledokModel. Its object name is how
    // applyResultColumns finds it again to set durationColumn.
    auto* durations = new DurationColumnModel(this);
    durations->setObjectName(QStringLiteral("vysledokDurations"));
    durations->setSourceModel(vysledokModel);
    cxgrdOtazky->setModel(durations);
    // The grid shows the proxy but navigates the dataset itself through vysledokNavigation.
    cxgrdOtazky->setDataNavigation(vysledokNavigation);
    cxgrdOtazky->setFooterVisible(true);
    cxgrdOtazky->setFilterRowVisible(true);
    cxgrdOtazky->setFilterRowText(QStringLiteral("filter"));
    cxgrdOtazky->setEmptyText(QStringLiteral("žiadne údaje"));
    // Only the results list offers Delete and Filter. The review grid below has move, Edit, Post,
    // Cancel and Refresh.
    cxgrdOtazky->navigator()->setButtons(DataNavigator::kMoveButtons | DataNavigator::Delete |
                                         DataNavigator::Edit | DataNavigator::Post | DataNavigator::Cancel |
                                         DataNavigator::Refresh | DataNavigator::Filter);
    cxgrdOtazky->navigator()->setInfoFormat(QLatin1String(kInfo));
    cxgrdOtazky->setNavigatorVisible(true);
    page0->addWidget(cxgrdOtazky);

    // Page 1: the review of the current test.
    auto* page1 = new QVBoxLayout(cxtbshtVysledkyDetail);
    auto* top = new QHBoxLayout;
    cxnvgtr11 = new DataNavigator(cxtbshtVysledkyDetail);
    cxnvgtr11->setObjectName(QStringLiteral("cxnvgtr11"));
    // Moves through the results grid's view navigation, so page 1 can step from test to test
    // without going back to page 0.
    cxnvgtr11->setNavigation(cxgrdOtazky->viewNavigation());
    cxnvgtr11->setButtons(DataNavigator::kMoveButtons | DataNavigator::Refresh);
    cxnvgtr11->setInfoFormat(QLatin1String(kInfo));
    cxdbmTESTID = new DataEdit(cxtbshtVysledkyDetail);
    cxdbmTESTID->setObjectName(QStringLiteral("cxdbmTESTID"));
    cxdbmTESTID->setReadOnly(true);
    cxdbmTESTID->setMaximumWidth(120);
    top->addWidget(cxnvgtr11);
    top->addWidget(new QLabel(displayText(QStringLiteral("číslo\r\ntestu")), cxtbshtVysledkyDetail));
    top->addWidget(cxdbmTESTID);
    top->addStretch(1);
    page1->addLayout(top);

    cxgrdOtazkyPrezeranie = new BandedGrid(cxtbshtVysledkyDetail);
    cxgrdOtazkyPrezeranie->setObjectName(QStringLiteral("cxgrdOtazkyPrezeranie"));
    cxgrdbtblvwOtazkyPrezeranie = cxgrdOtazkyPrezeranie;
    cxgrdOtazkyPrezeranie->setModel(testyModel);
    cxgrdOtazkyPrezeranie->setDataNavigation(testyNavigation);
    // Rows of 32 pixels give each review row room for more than one line of text.
    cxgrdOtazkyPrezeranie->setRowHeight(32);
    cxgrdOtazkyPrezeranie->setFooterVisible(true);
    cxgrdOtazkyPrezeranie->setEmptyText(QStringLiteral("žiadne údaje"));
    cxgrdOtazkyPrezeranie->navigator()->setButtons(DataNavigator::kMoveButtons | DataNavigator::Edit |
                                                   DataNavigator::Post | DataNavigator::Cancel |
                                                   DataNavigator::Refresh);
    cxgrdOtazkyPrezeranie->navigator()->setInfoFormat(QLatin1String(kInfo));
    cxgrdOtazkyPrezeranie->setNavigatorVisible(true);
    // Stretch 1 lets the review grid take the page's spare height above the answer memos.
    page1->addWidget(cxgrdOtazkyPrezeranie, 1);

    auto* review = new QGridLayout;
    cxdbtxtdtOTAZKAV = new DataMemo(cxtbshtVysledkyDetail);
    cxdbtxtdtOTAZKAV->setObjectName(QStringLiteral("cxdbtxtdtOTAZKAV"));
    cxdbtxtdtOTAZKAV->setReadOnly(true);
    // The question memo is capped at three lines plus 12 pixels. With a line spacing of 16 that is
    // 60 pixels.
    cxdbtxtdtOTAZKAV->setMaximumHeight(cxdbtxtdtOTAZKAV->fontMetrics().lineSpacing() * 3 + 12);
    review->addWidget(cxdbtxtdtOTAZKAV, 0, 1);
    const char* memoNames[] = {"cxdbtxtdtAV", "cxdbtxtdtBV", "cxdbtxtdtCV", "cxdbtxtdtDV"};
    const char* buttonNames[] = {"btnA", "btnB", "btnC", "btnD"};
    DataMemo** memos[] = {&cxdbtxtdtAV, &cxdbtxtdtBV, &cxdbtxtdtCV, &cxdbtxtdtDV};
    QPushButton** buttons[] = {&btnA, &btnB, &btnC, &btnD};
    for (int i = 0; i < 4; ++i) {
        // Nothing is connected to these buttons here. Only tmrVysledokTimer sets their text
        // colour, marking the chosen and the correct answer.
        auto* b = new QPushButton(QString(QChar('A' + i)), cxtbshtVysledkyDetail); // colours only
        b->setObjectName(QLatin1String(buttonNames[i]));
        auto* m = new DataMemo(cxtbshtVysledkyDetail);
        m->setObjectName(QLatin1String(memoNames[i]));
        m->setReadOnly(true);
        // Answer memos are capped at two lines plus 12 pixels.
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 2 + 12);
        review->addWidget(b, i + 1, 0);
        review->addWidget(m, i + 1, 1);
        *buttons[i] = b;
        *memos[i] = m;
    }
    // Only the memo column stretches, so the letter buttons keep their natural width.
    review->setColumnStretch(1, 1);
    page1->addLayout(review);

    // Page 2: the bank question behind the reviewed row.
    auto* scroll = new QScrollArea(cxtbshtVysledkyOtazka);
    // Resizable, so the form widens with the page and scrolls only vertically when the editors do
    // not fit.
    scroll->setWidgetResizable(true);
    auto* detail = new QWidget(scroll);
    auto* form = new QFormLayout(detail);
    // Names the editor and adds it as a labelled row. The caption goes through displayText like
    // the other captions on these pages.
    const auto add = [&](QWidget* editor, const char* name, const QString& caption) {
        editor->setObjectName(QLatin1String(name));
        form->addRow(new QLabel(displayText(caption), detail), editor);
    };
    // A minimum height, not a maximum: the bank editors may grow but never drop below the given
    // number of lines.
    const auto memo = [&](int lines) {
        auto* m = new DataMemo(detail);
        m->setMinimumHeight(m->fontMetrics().lineSpacing() * lines + 12);
        return m;
    };
    add(cxdbmOTAZKA = memo(2), "cxdbmOTAZKA", QStringLiteral("text otázky"));
    add(cxdbmODPOVED1SPRAVNA = memo(2), "cxdbmODPOVED1SPRAVNA", QStringLiteral("odpoveď č.1\r\nsprávna"));
    add(cxdbmODPOVED2 = memo(2), "cxdbmODPOVED2", QStringLiteral("odpoveď č.2"));
    add(cxdbmODPOVED3 = memo(2), "cxdbmODPOVED3", QStringLiteral("odpoveď č.3"));
    add(cxdbmODPOVED4 = memo(2), "cxdbmODPOVED4", QStringLiteral("odpoveď č.4"));
    add(cxdbmPOPIS = memo(4), "cxdbmPOPIS", QStringLiteral("popis, text zo zákona, \r\nMN, DMN alebo ML"));
    add(cxdbmPOZNAMKA = memo(3), "cxdbmPOZNAMKA", QStringLiteral("poznámka"));
    add(cxdbmSPRACOVAL = memo(2), "cxdbmSPRACOVAL", QStringLiteral("autor/autori\r\nodpoveď"));
    // The authors field is shown but not edited here.
    cxdbmSPRACOVAL->setReadOnly(true);
    add(cxdbdtdtDATUM = new DataEdit(detail), "cxdbdtdtDATUM", QStringLiteral("dátum\r\nposl.zmeny"));
    add(cxdbmSKUPINA = new DataEdit(detail), "cxdbmSKUPINA", QStringLiteral("skupina\r\notázok"));
    add(cxdbtxtdtPOCETNOST = new DataEdit(detail), "cxdbtxtdtPOCETNOST",
        QStringLiteral("početnosť\r\nvýberu"));
    // cxdbnvgtr1 edits and posts the bank row itself. The other two move through the review grid
    // and the results list, so page 2 can walk questions and tests in place.
    cxdbnvgtr1 = new DataNavigator(detail);
    cxdbnvgtr1->setObjectName(QStringLiteral("cxdbnvgtr1"));
    cxdbnvgtr1->setNavigation(zeqotazkyTestNavigation);
    cxdbnvgtr1->setButtons(DataNavigator::Edit | DataNavigator::Post | DataNavigator::Cancel |
                           DataNavigator::Refresh);
    cxnvgtrOtazkyVTeste = new DataNavigator(detail);
    cxnvgtrOtazkyVTeste->setObjectName(QStringLiteral("cxnvgtrOtazkyVTeste"));
    cxnvgtrOtazkyVTeste->setNavigation(cxgrdOtazkyPrezeranie->viewNavigation());
    cxnvgtrOtazkyVTeste->setButtons(DataNavigator::kMoveButtons | DataNavigator::Refresh);
    cxnvgtrOtazkyVTeste->setInfoFormat(QStringLiteral("otázka č.[RecordIndex] / [RecordCount]"));
    cxnvgtrTest = new DataNavigator(detail);
    cxnvgtrTest->setObjectName(QStringLiteral("cxnvgtrTest"));
    cxnvgtrTest->setNavigation(cxgrdOtazky->viewNavigation());
    cxnvgtrTest->setButtons(DataNavigator::kMoveButtons | DataNavigator::Refresh);
    cxnvgtrTest->setInfoFormat(QStringLiteral("test č.[RecordIndex] / [RecordCount]"));
    form->addRow(cxdbnvgtr1);
    form->addRow(cxnvgtrOtazkyVTeste);
    form->addRow(cxnvgtrTest);
    scroll->setWidget(detail);
    auto* page2 = new QVBoxLayout(cxtbshtVysledkyOtazka);
    // No margins, so the scroll area fills the whole sheet.
    page2->setContentsMargins(0, 0, 0, 0);
    page2->addWidget(scroll);

    // Every reset of any of the three models re-runs the bindings, since the columns exist only
    // once the datasets have opened.
    for (DatasetTableModel* m : {vysledokModel, testyModel, zeqotazkyTestModel})
        connect(m, &QAbstractItemModel::modelReset, this, &TFormVastorTesty::applyResultColumns);
    // The timer is only connected here. pgcMainChangeResults starts it when page 1 becomes active.
    connect(tmrVysledok, &QTimer::timeout, this, &TFormVastorTesty::tmrVysledokTimer);
    // Applied once now too, in case the datasets are already open and no reset will follow.
    applyResultColumns();
}

// The columns are known once the datasets have opened; fields are bound then, grid options once.
void TFormVastorTesty::applyResultColumns() {
    // These bindings run on every call. bindTo itself skips fields that are already bound.
    bindTo(cxdbmTESTID, vysledokModel, "TESTID", vysledokNavigation);
    bindTo(cxdbtxtdtOTAZKAV, testyModel, "OTAZKA", testyNavigation);
    bindTo(cxdbtxtdtAV, testyModel, "A", testyNavigation);
    bindTo(cxdbtxtdtBV, testyModel, "B", testyNavigation);
    bindTo(cxdbtxtdtCV, testyModel, "C", testyNavigation);
    bindTo(cxdbtxtdtDV, testyModel, "D", testyNavigation);
    const std::pair<QWidget*, const char*> bankFields[] = {
        {cxdbmOTAZKA, "OTAZKA"},           {cxdbmODPOVED1SPRAVNA, "ODPOVED1SPRAVNA"},
        {cxdbmODPOVED2, "ODPOVED2"},       {cxdbmODPOVED3, "ODPOVED3"},
        {cxdbmODPOVED4, "ODPOVED4"},       {cxdbmPOPIS, "POPIS"},
        {cxdbmPOZNAMKA, "POZNAMKA"},       {cxdbmSPRACOVAL, "SPRACOVAL"},
        {cxdbdtdtDATUM, "DATUM"},          {cxdbmSKUPINA, "SKUPINA"},
        {cxdbtxtdtPOCETNOST, "POCETNOST"},
    };
    for (const auto& [widget, field] : bankFields)
        bindTo(widget, zeqotazkyTestModel, field, zeqotazkyTestNavigation);

    // Bands, captions and footers are added only once, and only after both the results list and
    // the review have columns. The bank dataset is not waited for.
    if (resultColumnsApplied_ || vysledokModel->columnCount() == 0 || testyModel->columnCount() == 0)
        return;
    resultColumnsApplied_ = true;
    const auto vcol = [this](const char* f) { return vysledokModel->columnOf(QLatin1String(f)); };
    BandedGrid* g = cxgrdOtazky;
    g->addBand(QStringLiteral("výsledky"), {vcol("TESTID"), vcol("BODY"), vcol("CAS")});
    g->addBand(QStringLiteral("ostatné"), {vcol("POZNAMKA")});
    g->setColumnCaption(vcol("BODY"), QStringLiteral("body\r\nspolu"));
    g->setColumnCaption(vcol("CAS"), QStringLiteral("čas\r\nspracovania"));
    // The static_cast holds because the only child carrying this name is the DurationColumnModel
    // created in buildResultsPages.
    if (auto* durations = findChild<QIdentityProxyModel*>(QStringLiteral("vysledokDurations")))
        static_cast<DurationColumnModel*>(durations)->durationColumn = vcol("CAS");
    // The footer under BODY shows the average of BODY, formatted "###.00" and labelled "priemer".
    g->setFooterSummary(vcol("BODY"), BandedGrid::SummaryKind::Average, vcol("BODY"),
                        QStringLiteral("###.00"), QStringLiteral("priemer"));

    const auto tcol = [this](const char* f) { return testyModel->columnOf(QLatin1String(f)); };
    BandedGrid* r = cxgrdOtazkyPrezeranie;
    r->addBand(QString(), {tcol("TESTPORADIE"), tcol("OTAZKACISLO"), tcol("SKUPINA"), tcol("OTAZKA"),
                           tcol("ODPOVEDSPRAVNA"), tcol("ODPOVED"), tcol("CAS"), tcol("BODY")});
    // Each column is hidden only if the review dataset actually has it, so a missing field is
    // skipped, not passed on as a bad index.
    for (const char* hidden : {"TESTID", "A", "B", "C", "D", "ID"})
        if (tcol(hidden) >= 0)
            r->setColumnHidden(tcol(hidden), true);
    r->setColumnCaption(tcol("CAS"), QStringLiteral("čas\r\nodpovede"));
    // The footer sums BODY but shows it under the wider OTAZKA column, labelled "body".
    r->setFooterSummary(tcol("OTAZKA"), BandedGrid::SummaryKind::Sum, tcol("BODY"), QStringLiteral("##0"),
                        QStringLiteral("body"));
}

// Refresh, then Last, leaves the newest test current before page 0 is shown. Hiding tab 3 keeps
// "nový test" out of view while results are browsed.
void TFormVastorTesty::showResults() {
    setResultTabsVisible(true);
    pgcMain->setTabVisible(3, false);
    cxgrdOtazky->navigator()->press(DataNavigator::Refresh);
    cxgrdOtazky->navigator()->press(DataNavigator::Last);
    pgcMain->setActivePageIndex(0);
    show();
}

// The results list is refreshed and moved to its last row, the newest test, before the review grid
// is refreshed. Refreshing the review first would run before the list has moved.
void TFormVastorTesty::showEndedTest() {
    cxgrdOtazky->navigator()->press(DataNavigator::Refresh);
    cxgrdOtazky->navigator()->press(DataNavigator::Last);
    cxgrdOtazkyPrezeranie->navigator()->press(DataNavigator::Refresh);
}

// Handles pages 0 to 2 only; any other index, such as page 3, does nothing here.
void TFormVastorTesty::pgcMainChangeResults(int index) {
    switch (index) {
    case 0:
        cxgrdOtazky->navigator()->press(DataNavigator::Refresh);
        break;
    case 1:
        cxgrdOtazkyPrezeranie->navigator()->press(DataNavigator::Refresh);
        // Stops tmrTest and starts tmrVysledok. tmrTest colours the test page's letters, while
        // tmrVysledok colours the review's.
        tmrTest->stop();
        tmrVysledok->start();
        break;
    case 2:
        // The page edits the bank row: a bank that is away is told once, before the refreshes
        // below could move the review under editors that cannot follow it.
        dm_.requireQuestionBank();
        // The review grid is refreshed before the results list, and both before the bank dataset
        // is opened.
        cxnvgtrOtazkyVTeste->press(DataNavigator::Refresh);
        cxnvgtrTest->press(DataNavigator::Refresh);
        // The bank dataset is opened only if it is closed, so a second visit does not reopen it.
        if (!dm_.fdpqryzeqotazkyTest.isOpen())
            dm_.fdpqryzeqotazkyTest.open();
        break;
    default:
        break;
    }
}

// Letters outside 1 to 4 are ignored. This includes 0, which tmrVysledokTimer uses when the review
// dataset is closed or empty.
void TFormVastorTesty::nastavVysledok(int letter, const QColor& text, const QColor& memo) {
    if (letter < 1 || letter > 4)
        return;
    QPushButton* letters[] = {btnA, btnB, btnC, btnD};
    DataMemo* answers[] = {cxdbtxtdtAV, cxdbtxtdtBV, cxdbtxtdtCV, cxdbtxtdtDV};
    QPushButton* b = letters[letter - 1];
    // The button's palette is copied, changed and set back, so only its text colour changes.
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, text);
    b->setPalette(p);
    answers[letter - 1]->setBackgroundColor(memo);
}

// Clears all four letters to the theme colours, then marks the current review row. For example,
// ODPOVED 2 and ODPOVEDSPRAVNA 1 give B red on a (253, 99, 71) memo and A green on the tooltip
// colour. Both 3 gives only C green. An empty dataset gives 0 and 0, so nothing is marked.
void TFormVastorTesty::tmrVysledokTimer() {
    guarded([&] {
        Dataset& testy = dm_.fdpqryTesty;
        int odp = 0;
        int spr = 0;
        if (testy.isOpen() && !testy.isEmpty()) {
            odp = testy.field(QStringLiteral("ODPOVED")).asInteger();
            spr = testy.field(QStringLiteral("ODPOVEDSPRAVNA")).asInteger();
        }
        // Resetting first keeps the previous row's marks from lingering after the current row
        // changes.
        for (int letter = 1; letter <= 4; ++letter)
            nastavVysledok(letter, windowText(), windowBackground());
        if (odp != spr) {
            // The wrong choice is marked first, then the correct one. If ODPOVED is 0 and the
            // correct answer is 2, the red call is ignored and only B turns green.
            nastavVysledok(odp, red(), QColor(253, 99, 71));
            nastavVysledok(spr, green(), tooltipBackground());
        } else {
            nastavVysledok(odp, green(), tooltipBackground());
        }
    });
}

} // namespace zeq
