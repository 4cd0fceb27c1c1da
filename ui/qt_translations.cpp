/*
 * Adds Qt's Japanese base texts to the running application.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool loadQtJapanese(QCoreApplication& application)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // Installing does not pass ownership: the application deletes the translator as its parent,
    // and on failure the unique_ptr does.
    translator.release()->setParent(&application);
    return true;
}
