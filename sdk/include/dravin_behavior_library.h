/* Behavior libraries: shared objects that serve behaviors to documents.
 *
 * A document names a library behavior as "name:library". The engine loads
 * "<library>.so" from the running program's folder (only for trusted
 * documents and bare file names), once per process, and calls its export
 * DravinBehaviorFactoryInit with the engine's main function table and the
 * slot where the library stores its factory. The engine then asks the
 * factory for every behavior name of that library; a non-zero answer with
 * an element procedure gives the element a native behavior whose events go
 * to that procedure with the tag. A library stays loaded until the process
 * ends.
 */
#ifndef DRAVIN_BEHAVIOR_LIBRARY_H
#define DRAVIN_BEHAVIOR_LIBRARY_H

#include <stdint.h>

#include "dravin_api.h"
#include "dravin_callbacks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (behavior name, UTF-8; element; out procedure; out tag) -> non-zero when
 * the library serves the name. */
typedef int32_t (*dv_behavior_factory)(const char* name, DV_HELEMENT element, dv_element_proc* proc, void** tag);

/* The export every behavior library has. */
#define DV_BEHAVIOR_LIBRARY_INIT "DravinBehaviorFactoryInit"
typedef void (*dv_behavior_library_init)(const dv_api_table* api, dv_behavior_factory* factory);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_BEHAVIOR_LIBRARY_H */
