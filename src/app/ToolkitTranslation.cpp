/*
 * Installs Qt's own qtbase translation for the pack's locale. The translator is kept in a static
 * pointer, so each call can remove and delete the previous one first.
 */
#include "app/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void ApplyToolkitTranslation(const QString &ALocale)
{
    // Owned by the application, so it lives as long as the texts it translates.
    static QTranslator *translator = nullptr;
    if (translator) {
        // It is removed before it is deleted, so the application never keeps a pointer to a
        // deleted translator.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (ALocale.isEmpty())
        return;
    auto *next = new QTranslator(QCoreApplication::instance());
    // Looks for a file such as qtbase_de.qm in Qt's translations folder. If it fails, nothing is
    // installed, and Qt's texts stay English.
    if (!next->load(QLocale(ALocale), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete next;
        return;
    }
    QCoreApplication::installTranslator(next);
    translator = next;
}
