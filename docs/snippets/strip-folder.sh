mkdir -p clean && for f in art/*; do
  converted "$f" "clean/${f##*/}" --sauce || echo "not converted: $f"
done
