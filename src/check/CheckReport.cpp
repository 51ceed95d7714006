// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/CheckReport.h"

#include "text/PrintableText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

QString CheckReport::placeOf(const CheckFinding &finding)
{
    QString text = finding.file;
    if (!finding.section.isEmpty())
        text += QStringLiteral(" [%1]").arg(finding.section);
    if (!finding.key.isEmpty())
        text += u' ' + finding.key;
    return text;
}

namespace {

QString printable(const QString &text)
{
    return PrintableText::forTerminal(text);
}

// The findings of a unit file, of the unit directory as a whole, or of the
// alarm unit's files; no file's name holds a "/".
QString groupOf(const CheckFinding &finding)
{
    if (!finding.unitFile.isEmpty())
        return finding.unitFile;
    return finding.fileKind == CheckFinding::File::Unit ? QStringLiteral("/units") : QString();
}

QString heading(const CheckFinding &finding)
{
    if (!finding.unitFile.isEmpty())
        return printable(finding.unit);
    return finding.fileKind == CheckFinding::File::Unit ? QStringLiteral("Surveillance units")
                                                         : QStringLiteral("Alarm unit");
}

QLatin1StringView statusWord(CheckReport::PluginStatus status)
{
    switch (status) {
    case CheckReport::PluginStatus::Ok:
        return QLatin1StringView("OK");
    case CheckReport::PluginStatus::Warning:
        return QLatin1StringView("WARNING");
    case CheckReport::PluginStatus::Critical:
        return QLatin1StringView("CRITICAL");
    case CheckReport::PluginStatus::Unknown:
        break;
    }
    return QLatin1StringView("UNKNOWN");
}

// Text for the plugin line: a monitoring system takes everything after the
// first "|" for performance data.
QString pluginText(const QString &text)
{
    return printable(text).replace(u'|', QStringLiteral("\\x7c"));
}

} // namespace

QString CheckReport::text(const RouteCheck::Result &result)
{
    // By unit in the order of the listing, then by device: the check names
    // twin names before it follows the devices.
    std::vector<const CheckFinding *> findings;
    QHash<QString, int> unitOrder;
    for (const CheckFinding &finding : result.findings) {
        findings.push_back(&finding);
        if (!unitOrder.contains(groupOf(finding)))
            unitOrder.insert(groupOf(finding), int(unitOrder.size()));
    }
    std::stable_sort(findings.begin(), findings.end(), [&](const CheckFinding *a, const CheckFinding *b) {
        const int unitA = unitOrder.value(groupOf(*a));
        const int unitB = unitOrder.value(groupOf(*b));
        return unitA != unitB ? unitA < unitB : a->deviceNumber < b->deviceNumber;
    });
    QString out;
    const CheckFinding *previous = nullptr;
    for (const CheckFinding *finding : findings) {
        const bool newGroup = !previous || groupOf(*previous) != groupOf(*finding);
        if (newGroup)
            out += heading(*finding) + u'\n';
        if (finding->deviceNumber >= 0 && (newGroup || previous->deviceNumber != finding->deviceNumber))
            out += QStringLiteral("  %1\n").arg(printable(finding->device));
        out += QStringLiteral("%1%2: %3\n%1  (%4)\n")
                   .arg(finding->deviceNumber >= 0 ? QStringLiteral("    ") : QStringLiteral("  "),
                        CheckFinding::severityName(finding->severity), printable(finding->message),
                        printable(CheckReport::placeOf(*finding)));
        previous = finding;
    }
    return out + result.summary() + u'\n';
}

QByteArray CheckReport::json(const RouteCheck::Result &result)
{
    QJsonArray findings;
    for (const CheckFinding &finding : result.findings) {
        QJsonObject object{
            {QStringLiteral("severity"), CheckFinding::severityName(finding.severity)},
            {QStringLiteral("kind"), CheckFinding::kindName(finding.kind)},
            {QStringLiteral("file"), finding.file},
            {QStringLiteral("section"), finding.section},
            {QStringLiteral("key"), finding.key},
            {QStringLiteral("message"), finding.message},
        };
        if (!finding.unitFile.isEmpty())
            object.insert(QStringLiteral("unit"), finding.unit);
        if (finding.deviceNumber >= 0)
            object.insert(QStringLiteral("device"), finding.device);
        if (finding.limitRow > 0)
            object.insert(QStringLiteral("row"), finding.limitRow);
        findings.append(object);
    }
    QJsonArray routes;
    for (const AlarmRoute &entry : result.routes) {
        const AlarmWay &route = *entry.way;
        QJsonObject address;
        if (route.email)
            address.insert(QStringLiteral("email"), route.emailAddress);
        if (route.sms)
            address.insert(QStringLiteral("gsm"), route.gsmNumber);
        routes.append(QJsonObject{
            {QStringLiteral("unit"), entry.unit},
            {QStringLiteral("device"), entry.device},
            {QStringLiteral("row"), entry.row},
            {QStringLiteral("priority"), route.priority},
            {QStringLiteral("means"), QJsonArray::fromStringList(route.meansList())},
            {QStringLiteral("target"), route.targetFound ? QJsonValue(route.target) : QJsonValue()},
            {QStringLiteral("targetName"), route.targetFound ? QJsonValue(route.targetName) : QJsonValue()},
            {QStringLiteral("address"), route.targetFound ? QJsonValue(address) : QJsonValue()},
            {QStringLiteral("broken"), route.isBroken()},
        });
    }
    const QJsonObject summary{
        {QStringLiteral("routes"), qint64(result.routes.size())},
        {QStringLiteral("broken"), result.count(CheckFinding::Severity::Broken)},
        {QStringLiteral("suspect"), result.count(CheckFinding::Severity::Suspect)},
        {QStringLiteral("notes"), result.count(CheckFinding::Severity::Note)},
        {QStringLiteral("text"), result.summary()},
    };
    return PrintableText::jsonWithoutRawControls(QJsonDocument(QJsonObject{{QStringLiteral("summary"), summary},
                                                                            {QStringLiteral("findings"), findings},
                                                                            {QStringLiteral("routes"), routes}})
                                                     .toJson(QJsonDocument::Indented));
}

CheckReport::PluginStatus CheckReport::pluginStatus(const RouteCheck::Result &result)
{
    if (result.count(CheckFinding::Severity::Broken) > 0)
        return PluginStatus::Critical;
    if (result.count(CheckFinding::Severity::Suspect) > 0)
        return PluginStatus::Warning;
    return PluginStatus::Ok;
}

QString CheckReport::pluginLine(const RouteCheck::Result &result)
{
    return QStringLiteral("KELVORA %1 - %2 | routes=%3 broken=%4 suspect=%5 notes=%6\n")
        .arg(statusWord(pluginStatus(result)), result.summary())
        .arg(result.routes.size())
        .arg(result.count(CheckFinding::Severity::Broken))
        .arg(result.count(CheckFinding::Severity::Suspect))
        .arg(result.count(CheckFinding::Severity::Note));
}

QString CheckReport::pluginUnknownLine(const QString &reason)
{
    return QStringLiteral("KELVORA %1 - %2\n").arg(statusWord(PluginStatus::Unknown), pluginText(reason));
}
