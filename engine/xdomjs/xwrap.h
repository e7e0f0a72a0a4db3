// The generated wrappers: one engine-shaped C function per native function,
// method, getter and setter exposed to scripts.
//
// A native is a free function whose first parameter is `xcontext&`; a
// method, getter or setter takes the receiver (a native pointer or handle,
// converted with from_js) second. The wrapper converts the arguments from
// the last declared parameter to the first - the last with from_arg (so a
// rest array or a point can take several), every other with from_js; a
// parameter without an argument is default-constructed - then the receiver,
// calls the native, converts its result with to_js (undefined for void) and
// turns an om::error into the script error of its kind. A call made by the
// script of a closed context (xcontext::is_closed) fails at once with the
// InternalError "script context closed". So with several bad
// arguments the last one is reported, and a bad receiver only once every
// argument converted.
//
//   JS_CFUNC_DEF("add", 3, dvjs::js_function<&add>)
//   JS_CFUNC_DEF("move", 2, dvjs::js_method<&element_move>)
//   JS_CGETSET_DEF("x", dvjs::js_getter<&get_x>, dvjs::js_setter<&set_x>)
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace wrap_detail {

template <class F> struct traits;
template <class R, class... A> struct traits<R (*)(xcontext&, A...)> {
  using result = R;
  using args = std::tuple<std::decay_t<A>...>;
};

template <class F> struct method_traits;
template <class R, class S, class... A> struct method_traits<R (*)(xcontext&, S, A...)> {
  using result = R;
  using self = std::decay_t<S>;
  using args = std::tuple<std::decay_t<A>...>;
};

template <size_t K, size_t N, class Tuple>
inline void convert_one(JSContext* ctx, Tuple& t, int argc, JSValueConst* argv) {
  using T = std::tuple_element_t<K, Tuple>;
  if (argc <= int(K)) return;
  if constexpr (K + 1 == N)
    std::get<K>(t) = from_arg<T>(ctx, argv + K, argc - int(K));
  else
    std::get<K>(t) = from_js<T>(ctx, argv[K]);
}

template <class Tuple, size_t... I>
inline void convert_args(JSContext* ctx, Tuple& t, int argc, JSValueConst* argv, std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(I);
  (void)ctx, (void)argc, (void)argv;  // a native without arguments reads none
  (convert_one<n - 1 - I, n>(ctx, t, argc, argv), ...);
}

// Every argument of the tuple, converted last to first.
template <class Args> inline Args convert_all(JSContext* ctx, int argc, JSValueConst* argv) {
  Args args;
  convert_args(ctx, args, argc, argv, std::make_index_sequence<std::tuple_size_v<Args>>());
  return args;
}

template <class R, class Call> inline JSValue result_of(JSContext* ctx, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return JS_UNDEFINED;
  } else {
    return to_js<std::decay_t<R>>(ctx, call());
  }
}

}  // namespace wrap_detail

template <auto Fn> JSValue js_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  using T = wrap_detail::traits<decltype(Fn)>;
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    auto args = wrap_detail::convert_all<typename T::args>(ctx, argc, argv);
    return wrap_detail::result_of<typename T::result>(
        ctx, [&]() -> decltype(auto) { return std::apply([&](auto&... a) { return Fn(c, a...); }, args); });
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

template <auto Fn> JSValue js_method(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  using T = wrap_detail::method_traits<decltype(Fn)>;
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    auto args = wrap_detail::convert_all<typename T::args>(ctx, argc, argv);
    typename T::self self = from_js<typename T::self>(ctx, this_val);
    return wrap_detail::result_of<typename T::result>(
        ctx, [&]() -> decltype(auto) { return std::apply([&](auto&... a) { return Fn(c, self, a...); }, args); });
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// A function-list entry for a member wrapped by js_method.
#define DVJS_METHOD(n, len, f) JS_CFUNC_DEF(n, len, js_method<&f>)

// Accessors of the node and element classes, their documents and states
// are configurable, writable and enumerable, so a for-in loop meets them in
// table order.
#define DVJS_GETSET(n, g, s)                                                                                  \
  {                                                                                                           \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = g}, {.setter = s}}                                                                \
    }                                                                                                         \
  }
#define DVJS_GET(n, g) DVJS_GETSET(n, js_getter<&g>, nullptr)
#define DVJS_GET_SET(n, g, s) DVJS_GETSET(n, js_getter<&g>, js_setter<&s>)
// A read-only accessor that a for-in loop meets but no assignment reaches
// (configurable and enumerable, not writable).
#define DVJS_GETTER_OF(n, g)                                                               \
  {                                                                                        \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = js_getter<&g>}, {.setter = nullptr}}                           \
    }                                                                                      \
  }

template <auto Fn> JSValue js_getter(JSContext* ctx, JSValueConst this_val) {
  using T = wrap_detail::method_traits<decltype(Fn)>;
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    typename T::self self = from_js<typename T::self>(ctx, this_val);
    return wrap_detail::result_of<typename T::result>(ctx, [&]() -> decltype(auto) { return Fn(c, self); });
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

template <auto Fn> JSValue js_setter(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  using T = wrap_detail::method_traits<decltype(Fn)>;
  using V = std::tuple_element_t<0, typename T::args>;
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    V v = from_js<V>(ctx, val);
    typename T::self self = from_js<typename T::self>(ctx, this_val);
    Fn(c, self, v);
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

}  // namespace dvjs
