#pragma once

#include "core/logic/TypeDeclarations.h"
#include "workspace/UtilReflection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class TPersistent;
struct TPropertyEditClass;

// The inspector's row registry: which view row a property path of an object class becomes.

// Splits at every "/": each "/" ends a piece, an empty one too; a non-empty rest is added. ""
// gives no pieces, "a/" one, "/a" two, "a//b" three.
TStringArray SplitPath(const QString &iPath);
// SplitPath with every piece through TranslateText.
TStringArray SplitPathTranslated(const QString &iPath);
void SplitPathBoth(const QString &iPath, TStringArray &oPieces, TStringArray &oTranslated);
// The translated pieces joined with "/".
QString TranslatePath(const QString &iPath);

// One view row: its place in the inspector tree, the type the property must have, its editor,
// description, format and look, and the classes it applies to, each with its own input path.
class TInspectorViewProperty
{
public:
    TInspectorViewProperty(TTypeKind iTypeKind,
                           const QString &iTypeName,
                           const QString &iOutputPath,
                           TMainColor iColor,
                           TTextStyle iTextStyle,
                           const QString &iFormat,
                           const TPropertyEditClass &iEditClass,
                           const QString &iDescriptionName,
                           const QString &iDocumentationLink);

    TTypeKind TypeKind;
    QString TypeName;
    QString OutputPath;
    TStringArray OutputPathList;
    // Translated once, in the language active when the row was made.
    QString OutputPathLanguage;
    TStringArray OutputPathLanguageList;
    TMainColor Color;
    TTextStyle TextStyle;
    QString Format;
    const TPropertyEditClass *EditClass; // Not owned.
    QString DescriptionName;
    QString DocumentationLink;
    TInspectorClasses InspectorClasses; // sorted by class name (CompareTextNoCase)

    int InspectorClassCount() const { return int(InspectorClasses.size()); }

    // The entry of the object's own class.
    bool FindClass(const TPersistent *iObject, TInspectorClass &oClass) const;
    // Binary search: the entry's index, else the index where the class would go.
    bool FindClass(const QMetaObject *iClass, int &oIndex) const;
    // Adds an entry unless the class has one (the first path and options stay).
    void AddClass(const QMetaObject *iClass, const QString &iInputPath, TInspectorOptions iOptions);
    // Whether this row can bind a property of iObject (its class entry Multi and not ReadOnly,
    // its path reaching a property of this row's kind and exact type name); then the object
    // that holds it and its name. An empty path gives the object and an empty name.
    bool HasViewProperty(TPersistent *iObject, TPersistent *&oHolder, QString &oName) const;
};

// The registry. The public constructor registers the row table; InspectorRegistry holds the one
// instance.
class TInspectorView
{
public:
    TInspectorView();
    virtual ~TInspectorView();

    TInspectorView(const TInspectorView &) = delete;
    TInspectorView &operator=(const TInspectorView &) = delete;

    // The view row of the object's own class (a descendant finds nothing), kind, type name and
    // input path.
    bool FindInputViewProperty(const TPersistent *iObject,
                               TTypeKind iTypeKind,
                               const QString &iTypeName,
                               const QString &iInputPath,
                               TInspectorViewProperty *&oViewProperty) const;

    // Keys: input "class#path#kind#type"; output "path#kind#type#edit class".
    static QString InputKey(const QString &iClassName,
                            const QString &iInputPath,
                            TTypeKind iTypeKind,
                            const QString &iTypeName);
    static QString OutputKey(const QString &iOutputPath,
                             TTypeKind iTypeKind,
                             const QString &iTypeName,
                             const QString &iEditClassName);

    const QHash<QString, TInspectorViewProperty *> &InputPaths() const { return FInputPaths; }
    const QHash<QString, TInspectorViewProperty *> &OutputPaths() const { return FOutputPaths; }

protected:
    struct TEmpty
    {
    };
    // Registers nothing (test registries).
    explicit TInspectorView(TEmpty);

    // Registers one row for each class; the first registration of an output key, a class entry
    // and an input key stays.
    void AddViewProperty(const QString &iInputPath,
                         const QString &iOutputPath,
                         TTypeKind iTypeKind,
                         const QString &iTypeName,
                         TInspectorOptions iOptions,
                         std::initializer_list<const QMetaObject *> iClasses,
                         TMainColor iColor,
                         TTextStyle iTextStyle,
                         const QString &iFormat,
                         const TPropertyEditClass &iEditClass,
                         const QString &iDescriptionName,
                         const QString &iDocumentationLink);

private:
    void RegisterRows();

    QHash<QString, TInspectorViewProperty *> FInputPaths; // Not owned.
    QHash<QString, TInspectorViewProperty *> FOutputPaths; // Owned.
};
