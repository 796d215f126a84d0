/*
 * Lays out the dialog for editing a list of names, in one of two shapes picked by a ListKindDef.
 * listKindDef supplies the texts and the findAndList flag, and build turns them into widgets, a
 * tab order and a navigation bar. The struct that build returns holds plain pointers; Qt's parent
 * chain from the dialog owns the widgets, so the pointers are good only while the dialog lives.
 * build connects no signals itself, so the caller gives the buttons their behaviour.
 */
#include "records/ui/ListEditorForm.h"

#include "records/ui/NavigationBar.h"
#include "records/ui/ShownColumnsView.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sdx::records {
namespace {

constexpr int kNameLength = 50;

// Auto-default is switched off because a push button in a QDialog otherwise has it on, and Enter
// in the name box would then press one of the buttons. The name must be Latin-1.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Both definitions are built on the first call and live until the program ends, so callers may
// keep the reference. Every kind other than Style gets the class definition.
const ListKindDef& listKindDef(ListKind kind)
{
    static const ListKindDef style { QStringLiteral("frmqryStyle"), QStringLiteral("Sonduvex32 Style"),
        QStringLiteral("datqryStyle"), QStringLiteral("qryStyle"), QStringLiteral("STYLE"), QStringLiteral("Style:"),
        true };
    static const ListKindDef klass { QStringLiteral("frmqryClass"), QStringLiteral("Sonduvex32 Class"),
        QStringLiteral("datqryClass"), QStringLiteral("qryClass"), QStringLiteral("CLASS"), QStringLiteral("Class:"),
        false };
    return kind == ListKind::Style ? style : klass;
}

ListEditorForm ListEditorForm::build(QDialog& dialog, const ListKindDef& def, catalogue::RecordSource& source)
{
    ListEditorForm f;
    auto* outer = new QVBoxLayout(&dialog);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // Parent of the label, name box and command buttons: the dialog itself, or the first tab page
    // when there are tabs. The shared code below relies on this to serve both shapes.
    QWidget* single = &dialog;
    if (def.findAndList) {
        f.tabAnsicht = new QTabWidget(&dialog);
        f.tabAnsicht->setObjectName(QStringLiteral("tabAnsicht"));
        // Created without a parent, since addTab hands it to the tab control. Its layout follows
        // further down, once the buttons exist.
        single = new QWidget;
        f.tabAnsicht->addTab(single, QStringLiteral("Single View"));
        // The hidden ID column is hidden from screen readers too.
        f.grdTable = new ShownColumnsView<QTableWidget>(0, 2);
        f.grdTable->setObjectName(QStringLiteral("grdTable"));
        f.grdTable->setHorizontalHeaderLabels({ def.field, QStringLiteral("ID") });
        f.grdTable->setColumnHidden(1, true);
        f.grdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        f.grdTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        f.grdTable->setSelectionMode(QAbstractItemView::SingleSelection);
        f.grdTable->horizontalHeader()->setStretchLastSection(true);
        f.grdTable->setAccessibleName(QStringLiteral("Styles"));
        // The table starts disabled and without rows; build does not enable it later.
        f.grdTable->setEnabled(false);
        f.tabAnsicht->addTab(f.grdTable, QStringLiteral("List View"));
        outer->addWidget(f.tabAnsicht);
    }

    auto* page = new QVBoxLayout;
    auto* fields = new QGridLayout;
    f.label = new QLabel(def.label, single);
    f.label->setObjectName(QStringLiteral("lblLabels_1"));
    f.name = new QLineEdit(single);
    f.name->setObjectName(QStringLiteral("txtFields_1"));
    f.name->setMaxLength(kNameLength);
    // Room for about 36 average characters, while up to 50 may be typed; a longer name scrolls
    // inside the box.
    f.name->setMinimumWidth(f.name->fontMetrics().averageCharWidth() * 36);
    f.label->setBuddy(f.name);
    // Drops the closing colon, so "Style:" is announced as "Style". The label must therefore end
    // in exactly one character that is not part of the name, and must not be empty.
    f.name->setAccessibleName(def.label.chopped(1));
    fields->addWidget(f.label, 0, 0);
    fields->addWidget(f.name, 0, 1);
    page->addLayout(fields);

    f.cmdAdd = button(single, "cmdAdd", QStringLiteral("&New"));
    f.cmdEdit = button(single, "cmdEdit", QStringLiteral("&Edit"));
    f.cmdUpdate = button(single, "cmdUpdate", QStringLiteral("&Save"));
    f.cmdIgnore = button(single, "cmdIgnore", QStringLiteral("&Cancel"));
    f.cmdDelete = button(single, "cmdDelete", QStringLiteral("&Delete"));
    f.cmdRefresh = button(single, "cmdRefresh", QStringLiteral("&Refresh"));
    f.cmdCancel = button(single, "cmdCancel", QStringLiteral("&Back"));
    auto* row = new QHBoxLayout;
    for (QPushButton* b : { f.cmdAdd, f.cmdEdit, f.cmdUpdate, f.cmdIgnore, f.cmdDelete, f.cmdRefresh })
        row->addWidget(b);
    // The stretch pushes the Back button to the right edge, apart from the commands that act on a
    // record.
    row->addStretch(1);
    row->addWidget(f.cmdCancel);

    if (def.findAndList) {
        f.cmdSearchEnter = button(single, "cmdSearchEnter", QStringLiteral("Find &activate"));
        f.cmdSearch = button(single, "cmdSearch", QStringLiteral("&Find"));
        f.cmdSearchExit = button(single, "cmdSearchExit", QStringLiteral("Find cancel"));
        auto* column = new QVBoxLayout;
        column->addWidget(f.cmdSearchEnter);
        column->addWidget(f.cmdSearch);
        column->addWidget(f.cmdSearchExit);
        column->addStretch(1);
        // Column 2 puts the find buttons to the right of the name box; they start level with it
        // and span two grid rows.
        fields->addLayout(column, 0, 2, 2, 1);
        page->addStretch(1);
        page->addLayout(row);
        single->setLayout(page);
    } else {
        page->addLayout(row);
        // Here the parent is the dialog, which already has outer as its layout, so page is nested
        // inside outer instead of being set on the widget.
        outer->addLayout(page);
        // Find is not offered here: the buttons exist, hidden and out of reach.
        f.cmdSearchEnter = button(&dialog, "cmdSearchEnter", QStringLiteral("Suchen &aktivieren"));
        f.cmdSearch = button(&dialog, "cmdSearch", QStringLiteral("&Suchen"));
        f.cmdSearchExit = button(&dialog, "cmdSearchExit", QStringLiteral("Suchen aufheben"));
        auto* idLabel = new QLabel(QStringLiteral("ID:"), &dialog);
        idLabel->setObjectName(QStringLiteral("lblLabels_0"));
        // Only this branch creates the ID box, so id stays null in the style editor.
        f.id = new QLineEdit(&dialog);
        f.id->setObjectName(QStringLiteral("txtFields_0"));
        f.id->setReadOnly(true);
        for (QWidget* w :
            std::initializer_list<QWidget*> { f.cmdSearchEnter, f.cmdSearch, f.cmdSearchExit, idLabel, f.id }) {
            // Hiding explicitly matters, because showing the dialog would otherwise show its
            // children too. None of these widgets is in a layout, so nothing moves them back from
            // the far-off position.
            w->setEnabled(false);
            w->setFocusPolicy(Qt::NoFocus);
            w->setVisible(false);
            w->move(-10000, -10000);
        }
    }
    // Both branches have created the find buttons by now. Find and its cancel button start
    // disabled in either shape, while cmdSearchEnter stays enabled where find is offered.
    if (f.cmdSearch) {
        f.cmdSearch->setEnabled(false);
        f.cmdSearchExit->setEnabled(false);
    }
    // Tab in reading order: the name, the find buttons beside it, then the row below.
    QList<QWidget*> order { f.name };
    if (def.findAndList)
        order << f.cmdSearchEnter << f.cmdSearch << f.cmdSearchExit;
    order << f.cmdAdd << f.cmdEdit << f.cmdUpdate << f.cmdIgnore << f.cmdDelete << f.cmdRefresh << f.cmdCancel;
    // Links neighbours pairwise, so it starts at 1: the 8 widgets of the class editor give 7
    // links, the 11 of the style editor give 10. The widgets must already sit in the same window
    // for this to work.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The bar keeps a reference to the source, so the source must outlive the dialog.
    f.navigation = new NavigationBar(source, &dialog);
    outer->addWidget(f.navigation);
    return f;
}

} // namespace sdx::records
