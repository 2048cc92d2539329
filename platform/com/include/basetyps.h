// Declaration macros of the component-object layer: interfaces, methods, and the API linkage.
#pragma once
#include "guiddef.h"

#ifndef EXTERN_C
#define EXTERN_C extern "C"
#endif

#define STDMETHODCALLTYPE
#define STDMETHODVCALLTYPE
#define STDAPICALLTYPE
#define STDAPIVCALLTYPE

#define STDAPI EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C type STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

// The name goes in parentheses and the parameter list follows the macro: STDMETHOD(Foo)(int a) = 0
// becomes virtual HRESULT Foo(int a) = 0, as the calling-convention macro is empty.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0
#define THIS_
#define THIS void

#ifndef interface
#define interface struct
#endif
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, baseiface) struct iface : public baseiface
// The iid argument is accepted and dropped, so nothing ties the identifier to the type.
#define DECLARE_INTERFACE_IID_(iface, baseiface, iid) struct iface : public baseiface

typedef LONG SCODE;
typedef SCODE* PSCODE;
