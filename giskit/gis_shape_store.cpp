/*
 * follow unlinks a store from its old layer's followers_ list, then pushes it at the head of the
 * new layer's list.
 */
#include "giskit/gis_shape_store.h"

#include "giskit/gis_layer_vector.h"

void GisShapeStore::follow(TGIS_LayerVector* to) {
    if (following) {
        (prevFollower ? prevFollower->nextFollower : layer->followers_) = nextFollower;
        if (nextFollower)
            nextFollower->prevFollower = prevFollower;
        prevFollower = nextFollower = nullptr;
        following = false;
    }
    layer = to;
    if (to) {
        following = true;
        nextFollower = to->followers_;
        if (nextFollower)
            nextFollower->prevFollower = this;
        to->followers_ = this;
    }
}
