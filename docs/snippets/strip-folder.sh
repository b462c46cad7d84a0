mkdir -p clean && for f in art/*; do
  part=clean/.${f##*/}.part   # a result takes its name only once whole
  converted "$f" "$part" --sauce && mv -- "$part" "clean/${f##*/}" ||
    { rm -f -- "$part"; echo "not converted: $f"; }
done
