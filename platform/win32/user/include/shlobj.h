// The shell's folder browser and the little of the shell namespace it needs: item id lists for
// the machine root's drives and folders, the desktop folder that parses paths into them, and the
// task allocator they come from.
//
// An item id list here is a chain of items, each the 16-bit size (itself included), one kind byte
// and an ANSI name: a drive ("C:") then its folders and files, ended by a size of 0. The empty list
// is the desktop. Lists come from the task allocator (SHGetMalloc) and go back to it.
#pragma once
#include "objbase.h"
#include "objidl.h"
#include "windlg.h"

#pragma pack(push, 1)
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
#pragma pack(pop)

// ---- the folder browser -------------------------------------------------------------------------
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;  // the top of the tree (NULL: the desktop); the user stays below it
    LPSTR pszDisplayName;    // MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;
typedef LPBROWSEINFOA LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_VALIDATE 0x0020
#define BIF_BROWSEFORCOMPUTER 0x1000
#define BIF_BROWSEFORPRINTER 0x2000
#define BIF_BROWSEINCLUDEFILES 0x4000

// To the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2  // lParam: the selected item (valid during the call)
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_VALIDATEFAILED BFFM_VALIDATEFAILEDA
// From the callback to the dialog.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)  // wParam TRUE: lParam is a path, else an id list
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA
#define BFFM_SETSELECTION BFFM_SETSELECTIONA

// The chosen folder's id list (the caller frees it with the task allocator), or NULL when
// cancelled. Answerable by tests (plat/Dialogs.h, kind FolderBrowser).
LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);
#define SHBrowseForFolder SHBrowseForFolderA
// The Windows path of a drive, folder or file item; FALSE (and an empty path) for others.
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
#define SHGetPathFromIDList SHGetPathFromIDListA
// The task allocator (CoGetMalloc's), with a reference for the caller.
HRESULT WINAPI SHGetMalloc(LPMALLOC* ppMalloc);

// ---- the desktop folder -------------------------------------------------------------------------
DEFINE_OLEGUID(IID_IShellFolder, 0x000214E6, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IEnumIDList, 0x000214F2, 0x0000, 0x0000);

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
typedef struct _STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;  // from the task allocator
        UINT uOffset;
        char cStr[MAX_PATH];
    };
} STRRET, *LPSTRRET;

#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000

#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANMOVE 0x00000002L
#define SFGAO_CANLINK 0x00000004L
#define SFGAO_CANRENAME 0x00000010L
#define SFGAO_CANDELETE 0x00000020L
#define SFGAO_READONLY 0x00040000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L

struct IEnumIDList : public IUnknown {
    STDMETHOD(Next)(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumIDList** ppenum) = 0;
};
typedef IEnumIDList* LPENUMIDLIST;

// The desktop folder parses Windows paths ("C:\Folder", with / or \) into absolute id lists of
// existing items, enumerates the drives and a folder's children, names items and tells their
// attributes. Binding to sub-folders, views and renaming are not offered (E_NOTIMPL).
struct IShellFolder : public IUnknown {
    STDMETHOD(ParseDisplayName)
    (HWND hwnd, IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten, LPITEMIDLIST* ppidl,
     ULONG* pdwAttributes) = 0;
    STDMETHOD(EnumObjects)(HWND hwnd, DWORD grfFlags, IEnumIDList** ppenumIDList) = 0;
    STDMETHOD(BindToObject)(LPCITEMIDLIST pidl, IBindCtx* pbc, REFIID riid, void** ppv) = 0;
    STDMETHOD(BindToStorage)(LPCITEMIDLIST pidl, IBindCtx* pbc, REFIID riid, void** ppv) = 0;
    STDMETHOD(CompareIDs)(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) = 0;
    STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void** ppv) = 0;
    STDMETHOD(GetAttributesOf)(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) = 0;
    STDMETHOD(GetUIObjectOf)
    (HWND hwndOwner, UINT cidl, LPCITEMIDLIST* apidl, REFIID riid, UINT* rgfReserved,
     void** ppv) = 0;
    STDMETHOD(GetDisplayNameOf)(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) = 0;
    STDMETHOD(SetNameOf)
    (HWND hwnd, LPCITEMIDLIST pidl, LPCOLESTR pszName, DWORD uFlags, LPITEMIDLIST* ppidlOut) = 0;
};
typedef IShellFolder* LPSHELLFOLDER;

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** ppshf);
