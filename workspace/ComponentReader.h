#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class TComponent;
class TPersistent;
class TWorkspace;
class TWorkspaceControl;
struct TPropertyTable;

// One rename made while reading: the name in the text and the name the object got.
struct TName
{
    QString Old;
    QString New;
};
using TNameArray = QList<TName>;

// Reads object blocks of the workspace text, forgiving where the format allows: a block of an
// unregistered, abstract or collection class is skipped with everything nested in it; an
// unknown property or a value that does not fit its property is skipped and the property
// keeps its value. Every value form of the format is parsed (sets and binary data included),
// so a line that is not applied is never a syntax error.
//
// Every object read stays loading until the reader ends (its whole text, or its block), then
// all end together. Before a block's lines are applied, each property with a declared default
// is set to it, on the object, its sub-objects and its collection items.
class TComponentReader
{
public:
    enum TResult {
        rrOk,
        rrSyntax, // the text breaks the format
        rrObject // an object could not be created or named, or the nesting is too deep
    };

    // A reader over iText from iPosition; one reader per root block, with its own rename list.
    explicit TComponentReader(QStringView iText, qsizetype iPosition = 0);
    ~TComponentReader();
    TComponentReader(const TComponentReader &) = delete;
    TComponentReader &operator=(const TComponentReader &) = delete;

    // Reads the root block into iWorkspace: the header's class is ignored, its name is taken
    // when the workspace has none, nested blocks become objects of the workspace.
    TResult Load(TWorkspace *iWorkspace);
    // Reads one block as a new object of iRoot under iParent; oObject is null when the block
    // was skipped.
    TResult
    ReadComponent(TWorkspace *iRoot, TWorkspaceControl *iParent, TWorkspaceControl *&oObject);

    // Where reading stopped: after the block's "end".
    qsizetype Position() const;
    const TNameArray &Names() const { return FNames; }
    // The new name of a renamed object, else iName: for values that refer to an object by name.
    QString TranslateName(const QString &iName) const;

    class TParser; // the tokens of the text

private:
    TResult ReadBlock(TWorkspace *iRoot,
                      TWorkspaceControl *iParent,
                      TWorkspaceControl *iTarget,
                      bool iSkip,
                      int iDepth,
                      TWorkspaceControl **oCreated);
    TResult ReadHeader(QString &oName, QString &oClass);
    TWorkspaceControl *CreateObject(TWorkspace *iRoot,
                                    TWorkspaceControl *iParent,
                                    const QString &iName,
                                    const QString &iClass,
                                    TResult &oResult);
    void EndLoading();

    TParser *FParser; // Owned.
    TNameArray FNames;
    QList<TWorkspaceControl *> FLoaded; // Not owned: the objects read, in order
};
