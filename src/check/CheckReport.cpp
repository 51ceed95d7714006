// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/CheckReport.h"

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

QString CheckReport::text(const RouteCheck::Result &result)
{
    // By unit in the order of the listing, then by device: the check names
    // twin names before it follows the devices.
    std::vector<const CheckFinding *> findings;
    QHash<QString, int> unitOrder;
    for (const CheckFinding &finding : result.findings) {
        findings.push_back(&finding);
        if (!unitOrder.contains(finding.unitFile))
            unitOrder.insert(finding.unitFile, int(unitOrder.size()));
    }
    std::stable_sort(findings.begin(), findings.end(), [&](const CheckFinding *a, const CheckFinding *b) {
        const int unitA = unitOrder.value(a->unitFile);
        const int unitB = unitOrder.value(b->unitFile);
        return unitA != unitB ? unitA < unitB : a->deviceNumber < b->deviceNumber;
    });
    QString out;
    const CheckFinding *previous = nullptr;
    for (const CheckFinding *finding : findings) {
        if (!previous || previous->unitFile != finding->unitFile)
            out += (finding->unitFile.isEmpty() ? QStringLiteral("Alarm unit") : finding->unit) + u'\n';
        if (finding->deviceNumber >= 0
            && (!previous || previous->unitFile != finding->unitFile || previous->deviceNumber != finding->deviceNumber))
            out += QStringLiteral("  %1\n").arg(finding->device);
        out += QStringLiteral("%1%2: %3\n%1  (%4)\n")
                   .arg(finding->deviceNumber >= 0 ? QStringLiteral("    ") : QStringLiteral("  "),
                        CheckFinding::severityName(finding->severity), finding->message, placeOf(*finding));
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
    return QJsonDocument(QJsonObject{{QStringLiteral("summary"), summary},
                                     {QStringLiteral("findings"), findings},
                                     {QStringLiteral("routes"), routes}})
        .toJson(QJsonDocument::Indented);
}
