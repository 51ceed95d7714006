#pragma once

#include "platform/ClickTreeWidget.h"
#include "platform/StringGrid.h"
#include "ui/About.h"
#include "ui/KelvoraMain.h"

#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The console's two windows as the program creates them, run in the current
// working directory, with helpers that act as the operator does.
class ConsoleWindow {
public:
    ConsoleWindow() : form(std::make_unique<TForm1>()), about(std::make_unique<TFormAbout>())
    {
        Form1 = form.get();
        FormAbout = about.get();
    }
    ~ConsoleWindow()
    {
        FormAbout = nullptr;
        Form1 = nullptr;
    }

    void show()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    ClickTreeWidget *tree() const { return find<ClickTreeWidget>("TreeView1"); }
    QTabWidget *pages() const { return find<QTabWidget>("PageControl1"); }
    StringGrid *grid(const char *name) const { return find<StringGrid>(name); }

    QTreeWidgetItem *unitNode(const QString &text) const
    {
        const auto found = tree()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    QTreeWidgetItem *deviceNode(const QString &unit, const QString &device) const
    {
        QTreeWidgetItem *parent = unitNode(unit);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == device)
                return parent->child(i);
        return nullptr;
    }

    // A left click on the node's text, its parent expanded first so it can be seen.
    void click(QTreeWidgetItem *node) const
    {
        if (node->parent())
            node->parent()->setExpanded(true);
        tree()->scrollToItem(node);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node).center());
    }

    // The captions of the tabs shown, in tab order.
    QStringList shownTabs() const
    {
        QStringList captions;
        for (int i = 0; i < pages()->count(); ++i)
            if (pages()->isTabVisible(i))
                captions << pages()->tabText(i);
        return captions;
    }

    // The displayed page's caption, or empty when no page is displayed.
    QString displayedPage() const
    {
        const int index = pages()->currentIndex();
        if (index < 0 || !pages()->isTabVisible(index) || !pages()->widget(index)->isVisible())
            return QString();
        return pages()->tabText(index);
    }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFormAbout> about;
};
