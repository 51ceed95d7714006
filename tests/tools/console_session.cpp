// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// A console of its own, opened on ./kelvora in its working directory and driven
// through its widgets by commands on its input, one a line, for the tests that
// run two consoles on one installation:
//
//   click UNIT/DEVICE        a click on the device's node in the tree
//   cell COLUMN ROW TEXT     types the text into the alarm limits grid
//   save                     a click on "Save new settings"
//   answer BUTTON            the button that later question boxes are answered with
//
// After each command it prints what the boxes showed meanwhile, a line
// "error TEXT" or "question TEXT" each (line breaks as "\n"), and then "end".
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/GridTyping.h"
#include "support/QuestionBoxAnswer.h"

#include <QApplication>
#include <QPushButton>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

void print(const QString &kind, const QStringList &texts)
{
    for (QString text : texts)
        std::printf("%s %s\n", qPrintable(kind), qPrintable(text.replace(u'\n', QStringLiteral("\\n"))));
}

bool run(const ConsoleWindow &console, const QString &line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    if (command == QLatin1String("click")) {
        const QModelIndex node = console.deviceNode(rest.section(u'/', 0, 0), rest.section(u'/', 1));
        if (!node.isValid())
            return false;
        console.click(node);
    } else if (command == QLatin1String("cell")) {
        typeIntoCell(console.grid("StringGridDeviceAlarmLimits"), rest.section(u' ', 0, 0).toInt(),
                     rest.section(u' ', 1, 1).toInt(), rest.section(u' ', 2));
    } else if (command == QLatin1String("save")) {
        QTest::mouseClick(console.find<QPushButton>("ButtonSaveDeviceSettings"), Qt::LeftButton);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ErrorBoxSpy box;
    auto answer = std::make_unique<QuestionBoxAnswer>(QStringLiteral("Cancel"));
    ConsoleWindow console;
    console.show();
    console.form->activateWindow();
    if (!QTest::qWaitForWindowActive(console.form.get()))
        return 2;
    QTextStream input(stdin);
    QString line;
    while (input.readLineInto(&line)) {
        const qsizetype errors = box.texts.size();
        const qsizetype questions = answer->texts.size();
        if (line.startsWith(QLatin1String("answer "))) {
            answer = std::make_unique<QuestionBoxAnswer>(line.section(u' ', 1));
        } else {
            if (!run(console, line))
                return 3;
            print(QStringLiteral("error"), box.texts.mid(errors));
            print(QStringLiteral("question"), answer->texts.mid(questions));
        }
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
