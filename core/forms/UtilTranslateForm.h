#pragma once

#include <QList>

#include <functional>

class QObject;
class QWidget;

// Translates the captions of the form and of every component it owns (see TranslateComponent),
// leaving out the components in iExcept.
void TranslateForm(QWidget *iForm);
void TranslateFormExcept(QWidget *iForm, const QList<const QObject *> &iExcept);

// Component kinds that Qt does not know (grids with bands, image combo boxes, breadcrumb
// edits) add their treatment here; each handler is called for every component translated.
using TTranslateHandler = std::function<void(QObject *iComponent)>;
void AddTranslateHandler(TTranslateHandler iHandler);
