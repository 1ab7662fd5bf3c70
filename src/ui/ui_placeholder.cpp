// The UI kit grows here; the library exists so that the layers link in their final order.
